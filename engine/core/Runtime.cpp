/*
 * Owns the life of game objects and their components, from creation through hooks and steps to
 * deletion. On an active object a component is awoken once, then enabled, which puts it in its
 * step lists and queues its Start. RunPendingStarts must run before RunStep will call it, since
 * steps skip components that have not started. Destroy requests wait in a queue until
 * ProcessDestroys. Hooks can change the tree while it is being walked, so the walks use indices,
 * copied child lists and references that go null.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <exception>

#include "engine/core/Coroutine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Hooks never take the loop down: an exception is logged with the hook's name and the loop
// goes on, as the game expects of its platform.
template <class F>
void Guard(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("[") + c->typeName() + "] " + hook + " threw: " + e.what());
    } catch (...) {
        Log::Error(std::string("[") + c->typeName() + "] " + hook + " threw an unknown exception");
    }
}

}  // namespace

Runtime& Runtime::Get() {
    static Runtime runtime;
    return runtime;
}

// ---- objects -------------------------------------------------------------------------------

GameObject* Runtime::NewObject(std::string name, int sceneHandle) {
    auto* go = new GameObject();
    go->name_ = std::move(name);
    // The Transform goes in first, as component 0, and the object keeps a direct pointer to it as
    // well.
    auto* t = new Transform();
    t->gameObject_ = go;
    go->transform_ = t;
    go->components_.push_back(t);
    go->sceneHandle_ = sceneHandle;
    // Its index in objects_, kept so that destruction can remove it without a search.
    go->slot_ = objects_.size();
    objects_.push_back(go);
    // Hidden objects join no scene's roots, so walks over scenes don't meet them.
    if (sceneHandle != kHiddenScene) AddRoot(go);
    return go;
}

void Runtime::AddRoot(GameObject* go) {
    if (SceneData* s = FindScene(go->sceneHandle_)) s->roots.push_back(go);
}

void Runtime::RemoveRoot(GameObject* go) {
    if (SceneData* s = FindScene(go->sceneHandle_)) {
        auto it = std::find(s->roots.begin(), s->roots.end(), go);
        if (it != s->roots.end()) s->roots.erase(it);
    }
}

void Runtime::SetSceneRecursive(GameObject* go, int sceneHandle) {
    go->sceneHandle_ = sceneHandle;
    for (Transform* child : go->transform_->children_) SetSceneRecursive(child->gameObject(), sceneHandle);
}

// The handle is set first because AddRoot finds the scene through it. Activation comes last, so
// hooks see the object in its new scene.
void Runtime::PlaceInScene(GameObject* root, int sceneHandle) {
    SetSceneRecursive(root, sceneHandle);
    AddRoot(root);
    if (root->activeInHierarchy()) ActivateTree(root);
}

// ---- lifecycle -----------------------------------------------------------------------------

void Runtime::OnComponentAttached(Component* c) {
    GameObject* go = c->gameObject_;
    // On an inactive object nothing runs yet; ActivateTree wakes the component later.
    if (!go->activeInHierarchy()) return;
    if (!c->awoken_) {
        // Marked before the call, so activation triggered inside Awake can't run it a second time.
        c->awoken_ = true;
        Guard(c, "Awake", [&] { c->Awake(); });
    }
    // Awake may have switched the object off or asked for destruction, so the state is read again.
    if (c->enabled_ && go->activeInHierarchy() && !c->destroyRequested()) EnableComponent(c);
}

void Runtime::ActivateTree(GameObject* go) {
    Ref<GameObject> keep(go);
    // The size is read on each turn, so components added by a hook are reached too.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i];
        if (!c->awoken_) {
            c->awoken_ = true;
            Guard(c, "Awake", [&] { c->Awake(); });
            // A hook destroyed or deactivated the object. Components not yet awoken wait for the
            // next activation.
            if (!keep || !go->activeInHierarchy()) return;
        }
        if (c->enabled_ && !c->live_) EnableComponent(c);
        if (!keep || !go->activeInHierarchy()) return;
    }
    // Hooks may reparent or destroy children, so walk a copy and check below that each one still
    // belongs here.
    std::vector<Ref<Transform>> children(go->transform_->children_.begin(), go->transform_->children_.end());
    for (auto& ref : children) {
        Transform* child = ref.get();
        if (child && child->parent_ == go->transform_ && child->gameObject()->activeSelf_)
            ActivateTree(child->gameObject());
    }
}

void Runtime::DeactivateTree(GameObject* go) {
    // The object's own components are disabled before its children's. Children that are inactive
    // in their own right are skipped below.
    for (size_t i = 0; i < go->components_.size(); ++i) DisableComponent(go->components_[i]);
    std::vector<Ref<Transform>> children(go->transform_->children_.begin(), go->transform_->children_.end());
    for (auto& ref : children) {
        Transform* child = ref.get();
        if (child && child->parent_ == go->transform_ && child->gameObject()->activeSelf_)
            DeactivateTree(child->gameObject());
    }
}

// Only behaviours go live. Steps are registered before OnEnable, and Start is queued after it,
// once in the component's life.
void Runtime::EnableComponent(Component* c) {
    if (c->live_ || !c->isBehaviour()) return;
    c->live_ = true;
    RegisterSteps(c);
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    if (!c->started_ && !c->startQueued_) QueueStart(c);
}

// Does nothing unless the component is live, so repeated calls give one OnDisable. Steps and
// coroutines are stopped before the hook runs.
void Runtime::DisableComponent(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    for (int i = 0; i < 3; ++i) UnregisterStep(c, i);
    Coroutines::StopForDisable(c);
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
}

void Runtime::QueueStart(Component* c) {
    c->startQueued_ = true;
    pendingStart_.emplace_back(c);
}

void Runtime::RunPendingStarts() {
    while (!pendingStart_.empty()) {
        // Start may enable more components, which then land in the emptied queue. The outer loop
        // runs them in this same call.
        auto batch = std::move(pendingStart_);
        pendingStart_.clear();
        for (auto& ref : batch) {
            Component* c = ref.get();
            if (!c) continue;
            c->startQueued_ = false;
            // One disabled before its turn is dropped here with startQueued_ cleared, so enabling
            // it again queues it again.
            if (c->started_ || !c->live_) continue;
            c->started_ = true;
            Guard(c, "Start", [&] { c->Start(); });
        }
    }
}

void Runtime::RegisterSteps(Component* c) {
    for (int i = 0; i < 3; ++i) {
        // Bits 0, 1 and 2 stand for FixedUpdate, Update and LateUpdate. A mask of 5 joins lists 0
        // and 2. A slot below 0 means not in that list.
        if ((c->stepMask_ & (1 << i)) && c->slots_[i] < 0) {
            c->slots_[i] = static_cast<int>(steps_[i].size());
            steps_[i].push_back(c);
        }
    }
}

void Runtime::UnregisterStep(Component* c, int which) {
    int slot = c->slots_[which];
    if (slot < 0) return;
    // Leaves a hole instead of erasing, so a pass under way keeps its indices and other components
    // keep their slots.
    steps_[which][slot] = nullptr;
    c->slots_[which] = -1;
    stepsDirty_[which] = true;
}

void Runtime::RunStep(int which) {
    // Closes the holes while keeping order. [A, null, C] becomes [A, C], and C's slot changes from
    // 2 to 1. It must not run while that list is being walked.
    auto compact = [this, which] {
        if (!stepsDirty_[which] || iterating_ == which) return;
        auto& list = steps_[which];
        size_t out = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (Component* c = list[i]) {
                c->slots_[which] = static_cast<int>(out);
                list[out++] = c;
            }
        }
        list.resize(out);
        stepsDirty_[which] = false;
    };
    compact();
    iterating_ = which;
    auto& list = steps_[which];
    // Fixed up front: components that join during this pass are first called in the next one.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_) continue;
        try {
            if (which == 0) c->FixedUpdate();
            else if (which == 1) c->Update();
            else c->LateUpdate();
        } catch (const std::exception& e) {
            Log::Error(std::string("[") + c->typeName() + "] step threw: " + e.what());
        } catch (...) {
            Log::Error(std::string("[") + c->typeName() + "] step threw an unknown exception");
        }
    }
    iterating_ = -1;
    compact();
}

// ---- destruction ---------------------------------------------------------------------------

void Runtime::RequestDestroy(Object* o, float delay) {
    // Queues the object's cell, not its pointer, because the object may be gone before the time
    // comes. A negative delay counts as 0.
    destroyQueue_.push_back({o->cell(), Time::timeAsDouble() + std::max(0.0f, delay)});
}

void Runtime::ProcessDestroys() {
    const double now = Time::timeAsDouble();
    // Destroy hooks may ask for more destruction; those run in the same pass.
    for (bool again = true; again;) {
        again = false;
        std::vector<PendingDestroy> due;
        for (auto it = destroyQueue_.begin(); it != destroyQueue_.end();) {
            // The small margin absorbs rounding: at time 2.0, something due at 2.000005 goes now
            // and something due at 2.00002 waits.
            if (it->dueTime <= now + 1e-5) {
                // Due entries leave the queue before any hook runs, since a hook can add to the
                // queue.
                due.push_back(std::move(*it));
                it = destroyQueue_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& d : due) {
            // The cell is empty when the object has already been destroyed, for example along with
            // its parent.
            if (Object* o = d.cell->object) {
                DestroyImmediate(o);
                again = true;
            }
        }
    }
}

void Runtime::DestroyImmediate(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        DestroyGameObject(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        // The object and its hierarchy links depend on the Transform, which is deleted with the
        // object in DestroyGameObject.
        if (!c->isBehaviour() && dynamic_cast<Transform*>(c)) {
            Log::Error("[Object] a Transform cannot be destroyed; destroy its game object instead");
            return;
        }
        DestroyComponent(c);
    }
}

// Runs in a fixed order: disable the components, call OnDestroy, destroy the children, unlink from
// parent or roots, then free memory. Hooks of the whole subtree therefore run while this object
// still exists.
void Runtime::DestroyGameObject(GameObject* go) {
    if (go->dying_) return;
    // Stops a hook that destroys the same object from entering again.
    go->dying_ = true;
    go->destroyRequested_ = true;
    for (size_t i = 0; i < go->components_.size(); ++i) DisableComponent(go->components_[i]);
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i];
        // A component that was never awoken gets no OnDestroy.
        if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
        Coroutines::StopAll(c);
    }
    // A child that a destroy hook moved out of the tree survives.
    std::vector<Ref<Transform>> children(go->transform_->children_.begin(), go->transform_->children_.end());
    for (auto& ref : children) {
        Transform* child = ref.get();
        if (child && child->parent_ == go->transform_) DestroyGameObject(child->gameObject());
    }
    Transform* t = go->transform_;
    if (t->parent_) {
        auto& sib = t->parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), t), sib.end());
        t->parent_ = nullptr;
    } else {
        RemoveRoot(go);
    }
    // Fills the gap with the last object. Removing A from [A, B, C] gives [C, B], and C's slot
    // becomes 0. If this object is the last one, it is simply popped.
    GameObject* last = objects_.back();
    objects_[go->slot_] = last;
    last->slot_ = go->slot_;
    objects_.pop_back();
    // Backwards, so the Transform at index 0 is deleted after the components added later.
    for (int i = static_cast<int>(go->components_.size()) - 1; i >= 0; --i) {
        Component* c = go->components_[i];
        for (int k = 0; k < 3; ++k) UnregisterStep(c, k);
        delete c;
    }
    go->components_.clear();
    go->transform_ = nullptr;
    delete go;
}

void Runtime::DestroyComponent(Component* c) {
    GameObject* go = c->gameObject_;
    auto& list = go->components_;
    // Not in the list means it is already detached, so nothing is done.
    if (std::find(list.begin(), list.end(), c) == list.end()) return;
    DisableComponent(c);
    if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
    Coroutines::StopAll(c);
    // Looked up again because the hooks may have changed the list.
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) list.erase(it);
    // Covers the case where OnDestroy enabled the component again; a step list must not keep a
    // deleted pointer.
    for (int k = 0; k < 3; ++k) UnregisterStep(c, k);
    delete c;
}

void Runtime::DiscardHidden(GameObject* go) { DestroyGameObject(go); }

// ---- scenes --------------------------------------------------------------------------------

SceneData* Runtime::FindScene(int handle) {
    // Handles of 0 or below stand for no scene. The pointer returned goes into scenes, so don't
    // hold it across creating or unloading a scene.
    if (handle <= 0) return nullptr;
    for (auto& s : scenes)
        if (s.handle == handle) return &s;
    return nullptr;
}

int Runtime::CreateSceneData(std::string name, std::string path, int buildIndex) {
    SceneData s;
    s.handle = nextSceneHandle++;
    s.name = std::move(name);
    s.path = std::move(path);
    s.buildIndex = buildIndex;
    scenes.push_back(std::move(s));
    return scenes.back().handle;
}

int Runtime::EnsureActiveScene() {
    // Also makes a new scene when the stored handle names one that has been unloaded.
    if (!FindScene(activeScene)) activeScene = CreateSceneData("Untitled", "", -1);
    return activeScene;
}

int Runtime::DontDestroyScene() {
    if (!FindScene(dontDestroyScene)) dontDestroyScene = CreateSceneData("DontDestroyOnLoad", "", -1);
    return dontDestroyScene;
}

void Runtime::UnloadSceneNow(int handle) {
    SceneData* s = FindScene(handle);
    if (!s) return;
    // A copy, because destroying a root removes it from the scene's own list.
    auto roots = s->roots;
    for (GameObject* go : roots) {
        Ref<GameObject> ref(go);
        if (ref) DestroyGameObject(go);
    }
    scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [&](const SceneData& d) { return d.handle == handle; }),
                 scenes.end());
    if (activeScene == handle) {
        // The first remaining scene other than the DontDestroyOnLoad one takes over. With none
        // left this stays 0, and EnsureActiveScene creates one on demand.
        activeScene = 0;
        for (auto& d : scenes)
            if (d.handle != dontDestroyScene) {
                activeScene = d.handle;
                break;
            }
    }
}

void Runtime::ResetAll() {
    // Roots first so destroy hooks see a whole tree; hidden trees (prefab templates) last.
    for (int guard = 0; guard < 4 && !objects_.empty(); ++guard) {
        std::vector<Ref<GameObject>> roots;
        // References are collected first because each destruction reorders objects_.
        for (GameObject* go : objects_)
            if (!go->transform_->parent_) roots.emplace_back(go);
        for (auto& r : roots)
            if (r) DestroyGameObject(r.get());
    }
    scenes.clear();
    activeScene = 0;
    dontDestroyScene = 0;
    for (auto& l : steps_) l.clear();
    for (auto& d : stepsDirty_) d = false;
    pendingStart_.clear();
    destroyQueue_.clear();
}

// ---- look-up helpers -----------------------------------------------------------------------

namespace detail {

const Transform* ParentOf(const Transform* t) { return t->parent(); }

std::vector<Object*> ComponentsOf(Object* o) {
    std::vector<Object*> out;
    if (auto* go = dynamic_cast<GameObject*>(o))
        for (Component* c : go->components()) out.push_back(c);
    return out;
}

Object* OwnerObjectOf(Object* o) {
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return o;
}
GameObject* ObjectOf(const Transform* t) { return t->gameObject(); }

// Stops as soon as visit returns false.
void CollectInChildren(const GameObject* go, bool includeInactive, const std::function<bool(Component*)>& visit) {
    if (!includeInactive && !go->activeInHierarchy()) return;
    std::vector<const Transform*> stack{go->transform()};
    // Depth first, in hierarchy order.
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        GameObject* g = t->gameObject();
        // The start was checked against its whole hierarchy, so each object below needs only its
        // own flag; skipping one skips its subtree.
        if (!includeInactive && !g->activeSelf()) continue;
        for (Component* c : g->components())
            if (!visit(c)) return;
        const auto& ch = t->children();
        // Pushed in reverse so the first child is popped first: for children A and B, B goes on,
        // then A, and A's subtree is finished before B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    }
}

// Walks the live root lists, so visit must not create, destroy or reparent objects; collect them
// first and act afterwards. Returning false ends the whole walk.
void ForEachLiveObject(bool includeInactive, const std::function<bool(GameObject*)>& visit) {
    auto& rt = Runtime::Get();
    for (auto& s : rt.scenes) {
        for (GameObject* root : s.roots) {
            std::vector<Transform*> stack{root->transform()};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                GameObject* g = t->gameObject();
                if (!includeInactive && !g->activeSelf()) continue;
                // An object already marked for destruction hides its whole subtree.
                if (g->destroyRequested()) continue;
                if (!visit(g)) return;
                const auto& ch = t->children();
                for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
            }
        }
    }
}

}  // namespace detail

}  // namespace engine
