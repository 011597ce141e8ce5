/*
 * Keeps a game object's active flag, components and transform consistent, and finds objects by
 * name, path or tag. Changes that affect running components are handed to the Runtime, which
 * activates or deactivates trees, is told of attached components and destroys objects. An object's
 * effective activity is not stored but worked out by walking up the transform parents. A plain
 * component is appended to the list, while a Transform takes over the first slot and the links of
 * the one it replaces.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

GameObject::GameObject() = default;
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    auto& rt = Runtime::Get();
    return rt.NewObject(std::move(name), rt.EnsureActiveScene());
}

void GameObject::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("[GameObject] layer " + std::to_string(layer) + " is out of range 0..31 on \"" + name_ + "\"");
        return;
    }
    layer_ = layer;
}

// Starts at the object's own transform, so one cleared flag anywhere from here to the root gives
// false. Objects in the hidden scene are never active, whatever their flags say.
bool GameObject::activeInHierarchy() const {
    if (sceneHandle_ == kHiddenScene || dying_) return false;
    for (const Transform* t = transform_; t; t = t->parent()) {
        if (!t->gameObject()->activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value || dying_) return;
    // The walk starts at the parent because only the ancestors decide whether this change has an
    // effect. The hidden scene counts as an inactive ancestor.
    bool parentActive = sceneHandle_ != kHiddenScene;
    for (const Transform* t = transform_->parent(); t && parentActive; t = t->parent())
        parentActive = t->gameObject()->activeSelf_;
    // Stored before the tree is told, so activeInHierarchy already gives the new answer during
    // activation. Under an inactive parent only this flag changes, and it takes effect when the
    // parent is activated.
    activeSelf_ = value;
    if (!parentActive) return;
    auto& rt = Runtime::Get();
    if (value) rt.ActivateTree(this);
    else rt.DeactivateTree(this);
}

Scene GameObject::scene() const { return Scene{sceneHandle_ == kHiddenScene ? 0 : sceneHandle_}; }

// The back pointer and list entry are set before the runtime is told, so hooks run from there can
// already reach the object and its other components.
void GameObject::Attach(Component* component) {
    component->gameObject_ = this;
    components_.push_back(component);
    Runtime::Get().OnComponentAttached(component);
}

// Takes over pose, parent and children from the old transform, then deletes it; pointers to the
// old one are invalid afterwards.
void GameObject::ReplaceTransform(Transform* replacement) {
    Transform* old = transform_;
    replacement->gameObject_ = this;
    replacement->localPosition_ = old->localPosition_;
    replacement->localRotation_ = old->localRotation_;
    replacement->localScale_ = old->localScale_;
    replacement->parent_ = old->parent_;
    replacement->children_ = old->children_;
    for (Transform* c : replacement->children_) c->parent_ = replacement;
    // Replacing in place keeps the object's position among its siblings.
    if (old->parent_) std::replace(old->parent_->children_.begin(), old->parent_->children_.end(), old, replacement);
    // The old transform is unlinked before deletion, so it no longer refers to a parent or
    // children that now belong to the replacement.
    old->parent_ = nullptr;
    old->children_.clear();
    components_[0] = replacement;
    transform_ = replacement;
    replacement->MarkDirty();
    delete old;
}

Component* GameObject::AddComponent(std::string_view typeName) {
    Component* c = ComponentRegistry::Create(typeName);
    if (!c) {
        Log::Error("[GameObject] no component type named \"" + std::string(typeName) + "\"");
        return nullptr;
    }
    // A Transform must not go through Attach, which would append it and leave the object with two.
    if (auto* t = dynamic_cast<Transform*>(c)) {
        ReplaceTransform(t);
        return t;
    }
    Attach(c);
    return c;
}

void GameObject::DestroyNow() { Runtime::Get().DestroyGameObject(this); }

namespace {
// For "A/B/C" it looks for an active root "A" and asks its transform for "B/C". When that fails,
// the search goes on, as another root may share the name.
GameObject* FindPath(std::string_view path) {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& s : Runtime::Get().scenes) {
        for (GameObject* root : s.roots) {
            if (!root->activeSelf() || root->name() != first) continue;
            if (slash == std::string_view::npos) return root;
            // The child search may pass through inactive objects, so the result's whole parent
            // chain is checked.
            if (Transform* t = root->transform()->Find(path.substr(slash + 1)))
                if (t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
    }
    return nullptr;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // A leading slash ties the path to the roots; without one, the search below falls back to any
    // object as the starting point.
    if (nameOrPath.front() == '/') return FindPath(nameOrPath.substr(1));
    if (nameOrPath.find('/') != std::string_view::npos) {
        if (GameObject* g = FindPath(nameOrPath)) return g;
        // A relative path may start below the roots.
        auto slash = nameOrPath.find('/');
        GameObject* found = nullptr;
        detail::ForEachLiveObject(false, [&](GameObject* g) {
            if (g->name() != nameOrPath.substr(0, slash)) return true;
            if (Transform* t = g->transform()->Find(nameOrPath.substr(slash + 1))) {
                if (t->gameObject()->activeInHierarchy()) {
                    found = t->gameObject();
                    return false;
                }
            }
            return true;
        });
        return found;
    }
    GameObject* found = nullptr;
    detail::ForEachLiveObject(false, [&](GameObject* g) {
        if (g->name() == nameOrPath) found = g;
        // Returning false ends the walk, so the first match is kept.
        return found == nullptr;
    });
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    detail::ForEachLiveObject(false, [&](GameObject* g) {
        if (g->tag() == tag) found = g;
        return found == nullptr;
    });
    return found;
}

// The callback keeps returning true to visit every object; no match gives an empty vector.
std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    detail::ForEachLiveObject(false, [&](GameObject* g) {
        if (g->tag() == tag) out.push_back(g);
        return true;
    });
    return out;
}

}  // namespace engine
