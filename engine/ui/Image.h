#pragma once
// A sprite (or a plain colour) drawn in the rectangle: simple, nine-sliced, or filled
// (horizontal, vertical, radial over 90, 180 or 360 degrees) up to a fill amount.
#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
    ENGINE_COMPONENT(Image)
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90: 0 bottom-left,
    // 1 top-left, 2 top-right, 3 bottom-right. Radial180: 0 bottom, 1 left, 2 top, 3 right.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left.
    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    bool fillCenter = true;
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1.0f;
    ENGINE_FIELDS(color, raycastTarget, sprite, type, fillMethod, fillOrigin, fillAmount, fillClockwise,
                  fillCenter, preserveAspect, pixelsPerUnitMultiplier)

    // Loads a sprite resource; a missing one logs one error (once per path) and leaves the
    // image drawing its plain colour.
    bool SetSpriteFromResource(const std::string& path);
    // Forgets which missing sprites were reported (the reset hook).
    static void ResetReported();
    // The sprite's size in pixels (its native size); zero without a sprite.
    Vector2 nativeSize() const;
    void SetNativeSize();

    void Populate(UiDrawContext& ctx) override;
    void CalculateLayout(LayoutProps& props) override;
    // Inside the rectangle and, for a filled image, inside the filled part.
    bool Raycast(Vector2 screenPoint) const override;

private:
    Rect DrawRect() const;
    void PopulateSliced(UiDrawContext& ctx, const Rect& r, Color c, const std::shared_ptr<Texture>& tex,
                        const Rect& uv);
    void PopulateFilled(UiDrawContext& ctx, const Rect& r, Color c, const std::shared_ptr<Texture>& tex,
                        const Rect& uv);
};

}  // namespace engine
