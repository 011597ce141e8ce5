#pragma once
// Base of everything the UI draws (images, texts). A graphic fills the draw list with quads
// of its rectangle and answers raycasts inside it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class Canvas;
class RectTransform;

struct UiDrawContext {
    UiDrawList* list = nullptr;
    const Canvas* canvas = nullptr;
    float alpha = 1.0f;  // canvas groups above
    bool clipped = false;
    Rect clip;
};

class Graphic : public Component, public ILayoutElement {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // The colour drawn: colour x transition tint x alpha of groups.
    Color drawColor(const UiDrawContext& ctx) const;
    // Transition tint set by selectables (multiplies the colour); fades over `duration`.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = true);
    Color tint() const { return tint_; }

    virtual void Populate(UiDrawContext& ctx) = 0;
    // Screen point inside this graphic (its rectangle by default).
    virtual bool Raycast(Vector2 screenPoint) const;

    void CalculateLayout(LayoutProps&) override {}

    void Update() override;

protected:
    // A quad of local-space rectangle `r` with texture coordinates `uv`.
    void AddQuad(UiDrawContext& ctx, const Rect& r, const Rect& uv, Color c,
                 std::shared_ptr<Texture> tex) const;
    // Any four local corners (bottom-left, top-left, top-right, bottom-right).
    void AddQuad(UiDrawContext& ctx, const Vector2 local[4], const Vector2 uv[4], Color c,
                 std::shared_ptr<Texture> tex) const;

private:
    Color tint_ = Color::white();
    Color tintFrom_ = Color::white(), tintTo_ = Color::white();
    float fadeTime_ = 0.0f, fadeDuration_ = 0.0f;
    bool fadeUnscaled_ = true;
};

}  // namespace engine
