/*
 * Gives drawable elements their shared behaviour: a tint that fades over time, a rectangle hit
 * test and the making of quads. CrossFadeColor sets up a fade, Update moves the tint, and
 * drawColor multiplies the result into the colour to draw. Quads go from local corners through
 * world space to screen points and onto the context's list.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>(true);
}

Color Graphic::drawColor(const UiDrawContext& ctx) const {
    // Only alpha takes the group factor: 0.8 colour alpha, 0.5 tint and 0.5 group give 0.2.
    Color c(color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * ctx.alpha);
    return c;
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale) {
    if (duration <= 0.0f) {
        tint_ = target;
        fadeDuration_ = 0.0f;
        return;
    }
    // Starting from the present tint lets a new fade take over a running one without a jump.
    tintFrom_ = tint_;
    tintTo_ = target;
    fadeTime_ = 0.0f;
    fadeDuration_ = duration;
    fadeUnscaled_ = ignoreTimeScale;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // Keeps the tint's current red, green and blue, so a colour fade under way stops there.
    Color t = tint_;
    t.a = alpha;
    CrossFadeColor(t, duration, ignoreTimeScale);
}

void Graphic::Update() {
    // A positive duration marks a running fade; a subclass overriding Update must call this one or
    // its fades stand still.
    if (fadeDuration_ <= 0.0f) return;
    fadeTime_ += fadeUnscaled_ ? Time::unscaledDeltaTime() : Time::deltaTime();
    // 0.05 s into a 0.2 s fade gives 0.25; the cap at 1 lands on the target despite a long frame.
    const float k = fadeTime_ >= fadeDuration_ ? 1.0f : fadeTime_ / fadeDuration_;
    tint_ = Color::Lerp(tintFrom_, tintTo_, k);
    if (k >= 1.0f) fadeDuration_ = 0.0f;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Canvas* cv = canvas();
    Vector3 world;
    if (cv) {
        if (!cv->ScreenToWorld(screenPoint, world)) return false;
    } else {
        world = Vector3(screenPoint.x, screenPoint.y, 0);
    }
    Vector3 local = rt->InverseTransformPoint(world);
    Rect r = rt->rect();
    // Points on the edges count as inside.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

void Graphic::AddQuad(UiDrawContext& ctx, const Rect& r, const Rect& uv, Color c,
                      std::shared_ptr<Texture> tex) const {
    const Vector2 local[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    const Vector2 uvs[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    AddQuad(ctx, local, uvs, c, std::move(tex));
}

void Graphic::AddQuad(UiDrawContext& ctx, const Vector2 local[4], const Vector2 uv[4], Color c,
                      std::shared_ptr<Texture> tex) const {
    // Fully transparent quads are dropped before any corner is transformed.
    if (!ctx.list || c.a <= 0.0f) return;
    UiQuad q;
    const Transform* t = transform();
    const Matrix4x4& m = t->localToWorldMatrix();
    for (int i = 0; i < 4; ++i) {
        Vector3 w = m.MultiplyPoint3x4(Vector3(local[i].x, local[i].y, 0));
        q.world[static_cast<size_t>(i)] = w;
        q.pos[static_cast<size_t>(i)] = ctx.canvas ? ctx.canvas->WorldToScreen(w) : Vector2(w.x, w.y);
        q.uv[static_cast<size_t>(i)] = uv[i];
    }
    q.color = c;
    q.texture = std::move(tex);
    q.clipped = ctx.clipped;
    q.clip = ctx.clip;
    q.owner = this;
    ctx.list->quads.push_back(std::move(q));
}

}  // namespace engine
