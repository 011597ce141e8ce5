#include "game/Game-Files/Scripts/Ads/iOSConsent.h"
