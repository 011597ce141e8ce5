/*
 * Holds a colour as hue, saturation, value and alpha, and keeps a wheel marker and a slider in
 * step with it. A press or drag on the wheel sets hue and saturation, the slider sets value, and
 * both end in Report, which moves the marker and then raises the event. A colour set from code
 * updates the same controls but raises nothing.
 */
#include "engine/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace engine {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

std::shared_ptr<Texture2D> ColorPicker::WheelTexture(int size) {
    size = std::clamp(size, 8, 1024);
    auto tex = std::make_shared<Texture2D>(size, size, TextureFormat::RGBA32, false);
    std::vector<Color32> px(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples the pixel's centre, scaled so that the circle's edge lies at distance 1.
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            // atan2 gives -0.5 to 0.5 of a turn; the negative half is wrapped, so -0.25 becomes
            // 0.75.
            float h = std::atan2(dy, dx) / kTwoPi;
            if (h < 0) h += 1.0f;
            Color c = Color::HSVToRGB(h, std::min(1.0f, d), 1.0f);
            // Alpha falls from 1 to 0 over the outermost pixel: with r = 64, a distance of 63.5
            // pixels gives 0.5.
            const float a = std::clamp((1.0f - d) * r, 0.0f, 1.0f);  // soft edge
            px[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                Color32(static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
                        static_cast<uint8_t>(c.b * 255 + 0.5f), static_cast<uint8_t>(a * 255 + 0.5f));
        }
    tex->SetPixels32(px);
    tex->wrapMode = TextureWrapMode::Clamp;
    tex->Apply(false);
    return tex;
}

Color ColorPicker::color() const {
    Color c = Color::HSVToRGB(h_, s_, v_);
    c.a = alpha_;
    return c;
}

void ColorPicker::set_color(Color c) {
    Color::RGBToHSV(c, h_, s_, v_);
    alpha_ = c.a;
    // While this is set the slider's listener returns at once, so showing a colour can't come back
    // as a pick.
    showing_ = true;
    if (valueSlider) valueSlider->SetValueWithoutNotify(v_);
    showing_ = false;
    UpdateMarker();
}

void ColorPicker::Start() {
    if (wheel && !wheel->sprite) {
        auto tex = WheelTexture(128);
        wheel->sprite = Sprite::Create(tex, Rect(0, 0, 128, 128));
    }
    if (valueSlider && !listening_) {
        Slider* s = valueSlider.get();
        s->SetValueWithoutNotify(v_);
        // The listener captures this, so OnDestroy has to remove it by its token.
        sliderToken_ = s->onValueChanged.Add([this](float v) {
            if (showing_) return;
            v_ = std::clamp(v, 0.0f, 1.0f);
            Report();
        });
        listening_ = true;
    }
    UpdateMarker();
}

void ColorPicker::OnDestroy() {
    if (listening_ && valueSlider) valueSlider->onValueChanged.Remove(sliderToken_);
    listening_ = false;
}

// The inverse of PickAt: hue 0.25 and saturation 0.5 on a wheel of radius 100 put the marker 50
// units above the centre.
void ColorPicker::UpdateMarker() {
    RectTransform* m = marker.get();
    RectTransform* w = wheel ? dynamic_cast<RectTransform*>(wheel->transform()) : nullptr;
    if (!m || !w) return;
    const Rect r = w->rect();
    const float radius = std::min(r.width, r.height) * 0.5f;
    const Vector2 centre = r.center();
    const float a = h_ * kTwoPi;
    Vector3 local(centre.x + std::cos(a) * s_ * radius, centre.y + std::sin(a) * s_ * radius, 0);
    // The marker may live anywhere: place it through world space.
    m->set_position(w->TransformPoint(local));
}

void ColorPicker::Report() {
    UpdateMarker();
    onColorChanged.Invoke(color());
}

bool ColorPicker::PickAt(Vector2 screen) {
    RectTransform* w =
        wheel ? dynamic_cast<RectTransform*>(wheel->transform()) : dynamic_cast<RectTransform*>(transform());
    if (!w) return false;
    Canvas* cv = gameObject()->GetComponentInParent<Canvas>(true);
    Vector3 world(screen.x, screen.y, 0);
    // Without a canvas the screen point itself serves as the world point.
    if (cv && !cv->ScreenToWorld(screen, world)) return false;
    Vector3 l = w->InverseTransformPoint(world);
    const Rect r = w->rect();
    const float radius = std::min(r.width, r.height) * 0.5f;
    if (radius <= 0) return false;
    const Vector2 d = (Vector2(l.x, l.y) - r.center()) / radius;
    const float dist = d.magnitude();
    float h = std::atan2(d.y, d.x) / kTwoPi;
    if (h < 0) h += 1.0f;
    h_ = h;
    // A point beyond the rim is still picked and reported at full saturation, so a drag that
    // leaves the wheel keeps turning the hue; only the return value tells that it was outside.
    s_ = std::min(1.0f, dist);
    Report();
    return dist <= 1.0f;
}

void ColorPicker::OnPointerDown(PointerEventData& e) {
    PickAt(e.position);
}
void ColorPicker::OnDrag(PointerEventData& e) {
    PickAt(e.position);
}

}  // namespace engine
