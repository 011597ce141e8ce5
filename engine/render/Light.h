#pragma once
// A light: directional, point or spot. The renderer lights with up to 8 lights per draw and
// one directional shadow map (the brightest directional light with shadows on).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathJson.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    ENGINE_COMPONENT(Light)
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;  // full cone angle, degrees
    int cullingMask = -1;
    LightRenderMode renderMode = LightRenderMode::Auto;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    ENGINE_FIELDS(type, color, intensity, range, spotAngle, cullingMask, renderMode, shadows, shadowStrength,
                  shadowBias)

    // Enabled lights in the loaded scenes.
    static const std::vector<Light*>& All();
    // The light that casts the directional shadow this frame (null when none).
    static Light* ShadowCaster();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
