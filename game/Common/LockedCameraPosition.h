#pragma once
// A preset pose of the orbit camera with the limits that hold while it is in force.
#include "engine/core/Reflection.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "game/Common/CameraPosition.h"

namespace XQ::Common {

struct LockedCameraPosition {
    CameraPosition CameraPoint;
    float FOV = 0.0f;
    engine::Vector3 ScreenOffset;
    engine::Vector2 DistanceLimits;   // x the minimum, y the maximum distance
    engine::Vector2 XRotationLimits;  // minimum, maximum heading
    engine::Vector2 YRotationLimits;  // minimum, maximum pitch
    bool LimitX = false;
    bool LimitY = false;
    ENGINE_FIELDS(CameraPoint, FOV, ScreenOffset, DistanceLimits, XRotationLimits, YRotationLimits, LimitX,
                  LimitY)
};

}  // namespace XQ::Common
