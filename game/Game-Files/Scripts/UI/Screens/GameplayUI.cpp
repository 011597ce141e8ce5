#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
