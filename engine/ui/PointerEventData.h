#pragma once
// One pointer's event as handlers see it. Pointer ids: -1 the left mouse button, -2 right,
// -3 middle, 0 and up touches (finger ids).
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"

namespace engine {

class GameObject;

struct PointerEventData {
    enum class Button { Left, Right, Middle };
    int pointerId = -1;
    Button button = Button::Left;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 delta;          // since the last event of this pointer
    Vector2 pressPosition;  // where it went down
    Vector2 scrollDelta;
    float clickTime = 0.0f;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;     // the object under the pointer
    Ref<GameObject> pointerPress;     // the object that took the press
    Ref<GameObject> rawPointerPress;  // the object hit when pressed
    Ref<GameObject> pointerDrag;      // the object being dragged
    Ref<GameObject> pointerCurrentRaycast;

    // A handler marks the event as handled; the flag is cleared before each event kind.
    bool used = false;
    void Use() { used = true; }
    void Reset() { used = false; }
};

}  // namespace engine
