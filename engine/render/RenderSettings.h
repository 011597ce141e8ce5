#pragma once
// Scene-wide look: ambient light, fog and the sky gradient drawn for Skybox clears.
#include "engine/math/Color.h"

namespace engine {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

class RenderSettings {
public:
    static Color ambientLight;
    static float ambientIntensity;
    static bool fog;
    static FogMode fogMode;
    static Color fogColor;
    static float fogDensity;
    static float fogStartDistance;
    static float fogEndDistance;
    static Color skyTopColor;
    static Color skyHorizonColor;
    static Color skyGroundColor;
    static void Reset();
};

}  // namespace engine
