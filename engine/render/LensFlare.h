#pragma once
// A glow drawn over the picture where its object (a light) shows on screen. It fades in while
// the point is in view of the camera being drawn and out when it leaves or is hidden, at
// `fadeSpeed` per second. Occlusion is asked of LensFlare::occluded when the physics layer
// installs it.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathJson.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Camera;

class LensFlare : public Component {
public:
    ENGINE_COMPONENT(LensFlare)
    float brightness = 1.0f;
    Color color = Color::white();
    float fadeSpeed = 3.0f;
    std::shared_ptr<Texture2D> flare;  // null uses a soft round glow
    ENGINE_FIELDS(brightness, color, fadeSpeed, flare)

    // 0 hidden .. 1 fully shown, stepped once per rendered frame.
    float visibility() const { return visibility_; }

    // (from camera, to flare) -> true when something blocks the line of sight.
    static std::function<bool(Vector3 from, Vector3 to)> occluded;

    // Steps the fade for `camera` and queues the glow into the 2D batch (render step).
    void StepAndDraw(const Camera& camera, float dt);
    static const std::vector<LensFlare*>& All();
    static std::shared_ptr<Texture2D> GlowTexture();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    float visibility_ = 0.0f;
};

}  // namespace engine
