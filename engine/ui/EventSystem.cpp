/*
 * Turns mouse, touch and injected input into pointer events on UI objects. Each frame ProcessInput
 * feeds Down, Move and Up, which bring the layout up to date, find the topmost graphic under the
 * point, update hover and then call handlers up the hierarchy. What a press finds (pressed object,
 * drag target, press position) is stored per pointer and decides what later moves and the release
 * mean. That state, the selection and the enabled systems are shared by the whole process, not
 * held by an EventSystem instance.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Lives on between presses: the hovered object, click time and last pressed object are needed by
// the next event of the same pointer.
struct PointerState {
    PointerEventData data;
    bool pressed = false;
    Ref<GameObject> lastPress;
};

struct State {
    // A std::map keeps its elements in place, so a PointerState reference stays valid when a
    // handler injects input for a new pointer id.
    std::map<int, PointerState> pointers;
    std::vector<EventSystem*> systems;
    Ref<GameObject> selected;
    bool registered = false;
    bool mouseWasDown = false;
};

State& S() {
    static State s;
    return s;
}

// Without an enabled system the threshold is 10 pixels. A negative setting counts as 0, which lets
// a drag start on the first move.
int DragThreshold() {
    EventSystem* es = EventSystem::current();
    return es ? std::max(0, es->pixelDragThreshold) : 10;
}

GameObject* TopHit(Vector2 pos) {
    auto hits = EventSystem::RaycastAll(pos);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

// Exit the objects the pointer left and enter the ones it reached, up to the shared parent.
void UpdateHover(PointerEventData& d, GameObject* hit) {
    // Both chains run from the object up to the root. Going from Label in Button in Panel to Icon
    // in Panel, Label and then Button get an exit, Icon gets an enter, and Panel hears nothing
    // because it is in both.
    GameObject* old = d.pointerEnter.get();
    if (old == hit) return;
    auto chain = [](GameObject* go) {
        std::vector<GameObject*> v;
        for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) v.push_back(t->gameObject());
        return v;
    };
    auto oldChain = chain(old), newChain = chain(hit);
    for (GameObject* g : oldChain) {
        if (std::find(newChain.begin(), newChain.end(), g) != newChain.end()) break;
        d.Reset();
        Ref<GameObject> keep(g);
        for (Component* c : g->components())
            if (auto* h = dynamic_cast<IPointerExitHandler*>(c); h && c->isActiveAndEnabled() && keep)
                h->OnPointerExit(d);
    }
    // Set between the two passes, so exit handlers still see the old object and enter handlers the
    // new one.
    d.pointerEnter = hit;
    for (GameObject* g : newChain) {
        if (std::find(oldChain.begin(), oldChain.end(), g) != oldChain.end()) break;
        d.Reset();
        Ref<GameObject> keep(g);
        for (Component* c : g->components())
            if (auto* h = dynamic_cast<IPointerEnterHandler*>(c); h && c->isActiveAndEnabled() && keep)
                h->OnPointerEnter(d);
    }
}

PointerState& Pointer(int id) {
    auto& p = S().pointers[id];
    p.data.pointerId = id;
    // Ids -1, -2 and -3 are the left, right and middle mouse buttons. Fingers use ids from 0 and
    // count as left.
    p.data.button = id == -2   ? PointerEventData::Button::Right
                    : id == -3 ? PointerEventData::Button::Middle
                               : PointerEventData::Button::Left;
    return p;
}

void Select(GameObject* go) {
    auto& s = S();
    GameObject* old = s.selected.get();
    if (old == go) return;
    // Stored before the callbacks, so a handler that asks for the selection gets the new object.
    s.selected = go;
    // Only the component's own switch is checked here, so an object that has just become inactive
    // still hears that it lost focus.
    if (old)
        for (Component* c : old->components())
            if (auto* h = dynamic_cast<IDeselectHandler*>(c); h && c->enabled()) h->OnDeselect();
    if (go)
        for (Component* c : go->components())
            if (auto* h = dynamic_cast<ISelectHandler*>(c); h && c->isActiveAndEnabled()) h->OnSelect();
}

void Down(int id, Vector2 pos) {
    // Hit tests use the rectangles as they stand, so pending layout changes must be applied first.
    UiSystem::UpdateLayout();
    PointerState& p = Pointer(id);
    PointerEventData& d = p.data;
    d.delta = p.pressed ? pos - d.position : Vector2();
    d.position = pos;
    d.pressPosition = pos;
    d.eligibleForClick = true;
    d.dragging = false;
    d.useDragThreshold = true;
    GameObject* hit = TopHit(pos);
    d.pointerCurrentRaycast = hit;
    UpdateHover(d, hit);
    d.Reset();
    GameObject* press = EventSystem::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
    // An object that handles clicks but not presses must still be remembered here, or Up would
    // have nothing to compare with.
    if (!press) press = EventSystem::GetEventHandler<IPointerClickHandler>(hit);
    const float now = Time::unscaledTime();
    // Presses on the same object less than 0.3 seconds apart count up: three presses 0.2 apart
    // give 1, 2, 3. Unscaled time keeps this working while the game is paused or slowed.
    if (press && press == p.lastPress.get() && now - d.clickTime < 0.3f)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    p.lastPress = press;
    d.pointerPress = press;
    d.rawPointerPress = hit;
    // Focus follows the press (or clears when pressing on nothing selectable).
    Select(EventSystem::GetEventHandler<ISelectHandler>(hit));
    // The drag target is fixed at the press, so the drag stays with it wherever the pointer goes.
    // Its handler is called before any movement and may turn the threshold off in the event data.
    GameObject* drag = EventSystem::GetEventHandler<IDragHandler>(hit);
    d.pointerDrag = drag;
    if (drag) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }
    p.pressed = true;
}

void Move(int id, Vector2 pos, bool hover) {
    PointerState& p = Pointer(id);
    PointerEventData& d = p.data;
    d.delta = pos - d.position;
    d.position = pos;
    // A finger whose press was blocked ends here, as it has no hover of its own.
    if (!p.pressed && !hover) return;
    if (hover || p.pressed) {
        UiSystem::UpdateLayout();
        GameObject* hit = TopHit(pos);
        d.pointerCurrentRaycast = hit;
        if (hover || p.pressed) UpdateHover(d, hit);
    }
    if (!p.pressed) return;
    GameObject* drag = d.pointerDrag.get();
    if (!drag) return;
    if (!d.dragging) {
        const float t = static_cast<float>(DragThreshold());
        // Compares squares to avoid a root: with a threshold of 10, a move of (6, 8) gives 100 and
        // starts the drag. The distance is taken from the press position, so slow movement adds
        // up.
        if (!d.useDragThreshold || (pos - d.pressPosition).sqrMagnitude() >= t * t) {
            d.Reset();
            EventSystem::ExecuteHierarchy<IBeginDragHandler>(drag,
                                                             [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
            d.dragging = true;
            // A drag is not a click: the pressed object hears its release now.
            if (GameObject* press = d.pointerPress.get(); press && press != drag) {
                d.Reset();
                EventSystem::ExecuteHierarchy<IPointerUpHandler>(
                    press, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
                d.pointerPress = nullptr;
            }
            // Also covers the case where the pressed object is the drag target: it keeps its
            // release for Up but gets no click.
            d.eligibleForClick = false;
        }
    }
    // Follows directly on the start of a drag, so the move that crosses the threshold is delivered
    // too. The target is read again because a handler may have changed it.
    if (d.dragging && d.pointerDrag) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IDragHandler>(d.pointerDrag.get(),
                                                    [&](IDragHandler& h) { h.OnDrag(d); });
    }
}

// Order matters: release first, then a click or a drop, then the end of the drag. The drop handler
// can therefore still read the dragged object from the event data, which is cleared only
// afterwards.
void Up(int id, Vector2 pos, bool leaveHover) {
    PointerState& p = Pointer(id);
    // A press that was blocked never set this flag, so its release is ignored as well.
    if (!p.pressed) return;
    PointerEventData& d = p.data;
    d.delta = pos - d.position;
    d.position = pos;
    UiSystem::UpdateLayout();
    GameObject* hit = TopHit(pos);
    d.pointerCurrentRaycast = hit;
    if (GameObject* press = d.pointerPress.get()) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IPointerUpHandler>(press,
                                                         [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    }
    GameObject* clickHandler = EventSystem::GetEventHandler<IPointerClickHandler>(hit);
    // Read again, since the release handler may have destroyed the object.
    GameObject* press = d.pointerPress.get();
    // A click needs the release to land on the object that was pressed, or on a child whose click
    // handler it is.
    if (press && press == clickHandler && d.eligibleForClick) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IPointerClickHandler>(
            press, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    } else if (d.dragging && hit) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(d); });
    }
    if (d.dragging && d.pointerDrag) {
        d.Reset();
        EventSystem::ExecuteHierarchy<IEndDragHandler>(d.pointerDrag.get(),
                                                       [&](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    d.dragging = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.eligibleForClick = false;
    p.pressed = false;
    // A lifted finger is no longer over anything, so everything it hovered gets an exit; the mouse
    // goes on hovering.
    UpdateHover(d, leaveHover ? nullptr : hit);
}

}  // namespace

// The system enabled last wins; when it is disabled the one before it takes over.
EventSystem* EventSystem::current() {
    auto& v = S().systems;
    return v.empty() ? nullptr : v.back();
}

void EventSystem::OnEnable() {
    EnsureRegistered();
    S().systems.push_back(this);
}

void EventSystem::OnDisable() {
    auto& v = S().systems;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

GameObject* EventSystem::currentSelectedGameObject() {
    return S().selected.get();
}
void EventSystem::SetSelectedGameObject(GameObject* go) {
    Select(go);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    for (auto& [id, p] : S().pointers)
        if ((pointerId == -100 || id == pointerId) && p.data.pointerEnter) return true;
    return false;
}

// Uses the layout as it is; the pointer functions here update it before calling.
std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
    std::vector<RaycastResult> hits;
    for (Canvas* c : Canvas::RootCanvases())
        if (auto* r = c->GetComponent<GraphicRaycaster>(); r && r->isActiveAndEnabled())
            r->Raycast(screenPoint, hits);
    // Front to back: sorting order 1 with depth 2 comes before order 0 with depth 50. The stable
    // sort leaves ties in the order they were found.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return hits;
}

void GraphicRaycaster::Raycast(Vector2 point, std::vector<RaycastResult>& results) {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas) return;
    UiSystem::ForEachGraphic(canvas, [&](const UiSystem::Visit& v) {
        // Flags and clipping are tested before the graphic's own hit test, so a part hidden by its
        // clip area can't be hit.
        if (!v.graphic->raycastTarget || !v.group.blocksRaycasts || !v.graphic->isActiveAndEnabled()) return;
        if (v.context.clipped && !v.context.clip.Contains(point)) return;
        if (!v.graphic->Raycast(point)) return;
        results.push_back(
            RaycastResult{v.graphic->gameObject(), v.graphic, canvas->sortingOrder, v.depth, point});
    });
}

// Injected presses go straight to Down and don't ask the pointer blockers.
void EventSystem::InjectPointerDown(int id, Vector2 pos) {
    Down(id, pos);
}
void EventSystem::InjectPointerMove(int id, Vector2 pos) {
    // Negative ids are mouse buttons, which hover without being pressed.
    Move(id, pos, id < 0);
}
void EventSystem::InjectPointerUp(int id, Vector2 pos) {
    Up(id, pos, id >= 0);
}
void EventSystem::InjectClick(int id, Vector2 pos) {
    Down(id, pos);
    Up(id, pos, id >= 0);
}

void EventSystem::InjectScroll(Vector2 pos, Vector2 delta) {
    UiSystem::UpdateLayout();
    PointerState& p = Pointer(-1);
    p.data.position = pos;
    p.data.scrollDelta = delta;
    p.data.Reset();
    ExecuteHierarchy<IScrollHandler>(TopHit(pos), [&](IScrollHandler& h) { h.OnScroll(p.data); });
    // Scrolling shares the left mouse pointer's data, so the amount is cleared to keep it out of
    // later events.
    p.data.scrollDelta = Vector2();
}

namespace {
// Kept apart from the pointer state, so Reset doesn't remove the blockers.
std::vector<EventSystem::PointerBlocker>& Blockers() {
    static std::vector<EventSystem::PointerBlocker> b;
    return b;
}
bool Blocked(Vector2 pos) {
    for (auto& b : Blockers())
        if (b(pos)) return true;
    return false;
}
}  // namespace

bool EventSystem::IsPointerBlocked(Vector2 screenPoint) {
    return Blocked(screenPoint);
}

// Null once a drag has taken the press away from a different object, even though the pointer is
// still down.
GameObject* EventSystem::pointerPress(int pointerId) {
    auto it = S().pointers.find(pointerId);
    return it == S().pointers.end() || !it->second.pressed ? nullptr : it->second.data.pointerPress.get();
}

void EventSystem::AddPointerBlocker(PointerBlocker blocker) {
    if (blocker) Blockers().push_back(std::move(blocker));
}

void EventSystem::ProcessInput() {
    auto& s = S();
    // While there are touches the mouse is not read at all, so a platform that reports a finger as
    // a mouse too won't send each press twice.
    if (Input::touchCount() > 0) {
        for (const Touch& t : Input::touches()) {
            switch (t.phase) {
                case TouchPhase::Began:
                    // Blockers stop only new presses. A drag that began elsewhere may pass over a
                    // blocked area and be released there.
                    if (!Blocked(t.position)) Down(t.fingerId, t.position);
                    break;
                case TouchPhase::Moved:
                    Move(t.fingerId, t.position, false);
                    break;
                case TouchPhase::Ended:
                case TouchPhase::Canceled:
                    Up(t.fingerId, t.position, true);
                    break;
                default:
                    break;
            }
        }
        return;
    }
    if (!Input::mousePresent()) return;
    Vector3 m = Input::mousePosition();
    Vector2 pos(m.x, m.y);
    if (Input::GetMouseButtonDown(0)) {
        // Down updates hover itself, so no Move is needed in the frame of the press.
        if (!Blocked(pos)) Down(-1, pos);
    } else
        Move(-1, pos, true);
    // Checked separately from the press, so a button pressed and released within one frame still
    // makes a click.
    if (Input::GetMouseButtonUp(0)) Up(-1, pos, false);
    const Vector2 wheel = Input::mouseScrollDelta();
    if (wheel.x != 0 || wheel.y != 0) InjectScroll(pos, wheel);
    s.mouseWasDown = Input::GetMouseButton(0);
}

void EventSystem::EnsureRegistered() {
    auto& s = S();
    if (s.registered) return;
    s.registered = true;
    // After the input step (order 0) of the same phase.
    PlayerLoop::AddSystem(
        LoopPhase::EarlyFrame, "UI pointer events", [] { ProcessInput(); }, 100);
    PlayerLoop::AddResetHook([] { Reset(); });
}

// Leaves the registered flag set, because the loop system and this hook must not be added a second
// time.
void EventSystem::Reset() {
    auto& s = S();
    s.pointers.clear();
    s.systems.clear();
    s.selected = nullptr;
    s.mouseWasDown = false;
}

}  // namespace engine
