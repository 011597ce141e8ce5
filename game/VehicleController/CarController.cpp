#include "game/VehicleController/CarController.h"
