/*
 * Fades each flare in or out for the camera being drawn and queues its glow as an additive quad in
 * the 2D batch. Enabling a flare puts it in the live list that All returns, and disabling takes it
 * out and resets the fade, so it starts from hidden next time.
 */
#include "engine/render/LensFlare.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UiBatch.h"

namespace engine {

std::function<bool(Vector3, Vector3)> LensFlare::occluded;

const std::vector<LensFlare*>& LensFlare::All() {
    return LiveList<LensFlare>::items();
}

// Built on the first call and shared afterwards. Alpha is the squared distance from the rim:
// halfway out it is 0.5 * 0.5 = 0.25, and the corners, more than one radius away, clamp to 0.
std::shared_ptr<Texture2D> LensFlare::GlowTexture() {
    static std::shared_ptr<Texture2D> t = [] {
        const int n = 64;
        auto tex = std::make_shared<Texture2D>(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1,
                      dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                float a = Mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                tex->SetPixel(x, y, Color(1, 1, 1, a * a));
            }
        tex->Apply();
        tex->name = "flare-glow";
        return tex;
    }();
    return t;
}

void LensFlare::StepAndDraw(const Camera& camera, float dt) {
    Vector3 world = transform()->position();
    Vector3 vp = camera.WorldToViewportPoint(world);
    bool inView = vp.z > camera.nearClipPlane && vp.z < camera.farClipPlane && vp.x >= 0 && vp.x <= 1 &&
                  vp.y >= 0 && vp.y <= 1 && camera.SeesLayer(gameObject()->layer());
    if (inView && occluded && occluded(camera.transform()->position(), world)) inView = false;
    // The fade steps before the early returns, so it keeps moving while nothing is drawn. At
    // fadeSpeed 3 a full fade takes a third of a second.
    visibility_ = Mathf::MoveTowards(visibility_, inView ? 1.0f : 0.0f, fadeSpeed * dt);
    if (visibility_ <= 0.0f || brightness <= 0.0f) return;
    Vector3 s = camera.ViewportToScreenPoint(vp);
    // A view 1080 pixels high gives a 270 pixel glow at brightness 1. Brightness above 1 enlarges
    // it further but no longer strengthens the colour, which is clamped below.
    float size = camera.pixelRect().height * 0.25f * brightness;
    Color c = color * (visibility_ * Mathf::Clamp01(brightness));
    c.a = visibility_;
    auto tex = flare ? flare : GlowTexture();
    Rect area(s.x - size * 0.5f, s.y - size * 0.5f, size, size);
    Rect clip = camera.pixelRect();
    // Flares of a camera drawing into a texture stay in that texture's picture: skip them.
    if (camera.targetTexture) return;
    UiBatch::DrawQuad(area, c, tex, Rect(0, 0, 1, 1), &clip, UiBlend::Additive);
}

void LensFlare::OnEnable() {
    RenderSystem::EnsureRegistered();
    LiveList<LensFlare>::Add(this);
}
void LensFlare::OnDisable() {
    LiveList<LensFlare>::Remove(this);
    visibility_ = 0.0f;
}
void LensFlare::OnDestroy() {
    LiveList<LensFlare>::Remove(this);
}

}  // namespace engine
