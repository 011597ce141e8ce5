#pragma once
// A colour wheel (hue around, saturation outwards) with a value slider: shows a given colour
// (marker on the wheel, slider at its value) and reports the colour the player picks.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class Image;
class RectTransform;
class Slider;

class ColorPicker : public Component,
                    public IPointerDownHandler,
                    public IDragHandler,
                    public IInitializePotentialDragHandler {
    ENGINE_COMPONENT(ColorPicker)
public:
    Ref<Image> wheel;           // the wheel's image (given the generated wheel if it has no sprite)
    Ref<RectTransform> marker;  // placed at the shown colour
    Ref<Slider> valueSlider;    // brightness 0..1
    ENGINE_FIELDS(wheel, marker, valueSlider)
    Event<Color> onColorChanged;

    Color color() const;
    // Shows a colour without reporting it.
    void set_color(Color c);
    float hue() const { return h_; }
    float saturation() const { return s_; }
    float value() const { return v_; }
    // Picks the colour under a screen point of the wheel (as a press does); false outside it.
    bool PickAt(Vector2 screen);

    void Start() override;
    void OnDestroy() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

    // A square texture of the wheel (transparent outside the circle).
    static std::shared_ptr<Texture2D> WheelTexture(int size = 128);

private:
    void UpdateMarker();
    void Report();
    float h_ = 0.0f, s_ = 0.0f, v_ = 1.0f;
    float alpha_ = 1.0f;
    EventToken sliderToken_ = 0;
    bool listening_ = false;
    bool showing_ = false;
};

}  // namespace engine
