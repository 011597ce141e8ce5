/*
 * Holds the scene-wide look as static values, each with a default that Reset puts back;
 * RenderSystem::Reset calls it along with the other render resets.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

Color RenderSettings::ambientLight{0.21f, 0.23f, 0.26f, 1.0f};
float RenderSettings::ambientIntensity = 1.0f;
bool RenderSettings::fog = false;
FogMode RenderSettings::fogMode = FogMode::ExponentialSquared;
Color RenderSettings::fogColor{0.5f, 0.5f, 0.5f, 1.0f};
float RenderSettings::fogDensity = 0.01f;
float RenderSettings::fogStartDistance = 0.0f;
float RenderSettings::fogEndDistance = 300.0f;
Color RenderSettings::skyTopColor{0.25f, 0.45f, 0.80f, 1.0f};
Color RenderSettings::skyHorizonColor{0.70f, 0.80f, 0.90f, 1.0f};
Color RenderSettings::skyGroundColor{0.35f, 0.33f, 0.30f, 1.0f};

// Repeats the initial values above by hand, so a changed default or a new field must be entered in
// both places, or the look after a reset differs from the one at startup.
void RenderSettings::Reset() {
    ambientLight = {0.21f, 0.23f, 0.26f, 1.0f};
    ambientIntensity = 1.0f;
    fog = false;
    fogMode = FogMode::ExponentialSquared;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogDensity = 0.01f;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    skyTopColor = {0.25f, 0.45f, 0.80f, 1.0f};
    skyHorizonColor = {0.70f, 0.80f, 0.90f, 1.0f};
    skyGroundColor = {0.35f, 0.33f, 0.30f, 1.0f};
}

}  // namespace engine
