#pragma once
#include <functional>
// Turns pointers into UI events: enter, exit, down, up, click, begin drag, drag, end drag,
// drop and scroll, per pointer id, sent to the first handler up the hierarchy from the
// topmost graphic hit. Each frame it reads the mouse and touches from Input; tests can
// inject pointers directly (the calls act at once).
//
// An EventSystem component in a scene carries the settings; without one the defaults apply.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class EventSystem : public Component {
    ENGINE_COMPONENT(EventSystem)
public:
    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;
    ENGINE_FIELDS(pixelDragThreshold, sendNavigationEvents)

    static EventSystem* current();
    void OnEnable() override;
    void OnDisable() override;

    // The selected object (input focus), null when none.
    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* go);
    // Whether a pointer (any when -100) is over a UI graphic.
    static bool IsPointerOverGameObject(int pointerId = -100);

    // The object that took a pointer's current press (null when that pointer is up or pressed
    // nothing), for tools that check where a press went.
    static GameObject* pointerPress(int pointerId);
    // Whether an overlay blocker keeps presses at this point from the widgets.
    static bool IsPointerBlocked(Vector2 screenPoint);

    // Every hit under a point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);

    // ---- pointers fed directly (tests, tools) ----
    static void InjectPointerDown(int pointerId, Vector2 position);
    static void InjectPointerMove(int pointerId, Vector2 position);
    static void InjectPointerUp(int pointerId, Vector2 position);
    static void InjectScroll(Vector2 position, Vector2 delta);
    // Down then up at one point.
    static void InjectClick(int pointerId, Vector2 position);

    // Overlays drawn above the UI (adverts, system dialogs) keep presses that land on them from
    // reaching the widgets beneath. Blockers stay registered across resets.
    using PointerBlocker = std::function<bool(Vector2 screenPoint)>;
    static void AddPointerBlocker(PointerBlocker blocker);

    // The per-frame input step (registered with the loop).
    static void ProcessInput();
    static void EnsureRegistered();
    static void Reset();

    // Handler look-up: the first object from `go` up the hierarchy with an enabled component
    // implementing I.
    template <class I>
    static GameObject* GetEventHandler(GameObject* go);
    template <class I, class Fn>
    static GameObject* ExecuteHierarchy(GameObject* go, Fn fn);
};

}  // namespace engine

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

template <class I>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        for (Component* c : t->gameObject()->components())
            if (dynamic_cast<I*>(c) && c->isActiveAndEnabled()) return t->gameObject();
    }
    return nullptr;
}

template <class I, class Fn>
GameObject* EventSystem::ExecuteHierarchy(GameObject* go, Fn fn) {
    GameObject* h = GetEventHandler<I>(go);
    if (!h) return nullptr;
    // Every handler on that object hears it; a copy, as handlers may add components.
    std::vector<I*> handlers;
    for (Component* c : h->components())
        if (auto* i = dynamic_cast<I*>(c); i && c->isActiveAndEnabled()) handlers.push_back(i);
    Ref<GameObject> keep(h);
    for (I* i : handlers) {
        if (!keep) break;
        fn(*i);
    }
    return h;
}

}  // namespace engine
