/*
 * Copies an object tree with CloneTree, renames the copy, sets its pose if asked and only then
 * places it under a parent or in the active scene. A null original gives null.
 */
#include "engine/core/Instantiate.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
GameObject* Place(GameObject* copy, Transform* parent, bool worldStays) {
    auto& rt = Runtime::Get();
    if (parent) copy->transform()->SetParent(parent, worldStays);
    else rt.PlaceInScene(copy, rt.EnsureActiveScene());
    return copy;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool instantiateInWorldSpace) {
    if (!original) {
        Log::Error("[Instantiate] the object to copy is null");
        return nullptr;
    }
    GameObject* copy = CloneTree(original);
    copy->set_name(original->name() + "(Clone)");
    // The world pose and scale are written while the copy is still unplaced; Place then keeps them
    // under the new parent. Otherwise the copied local values apply relative to that parent.
    if (instantiateInWorldSpace) {
        const Transform* t = original->transform();
        copy->transform()->SetPositionAndRotation(t->position(), t->rotation());
        copy->transform()->set_localScale(t->lossyScale());
    }
    return Place(copy, parent, instantiateInWorldSpace);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!original) {
        Log::Error("[Instantiate] the object to copy is null");
        return nullptr;
    }
    GameObject* copy = CloneTree(original);
    copy->set_name(original->name() + "(Clone)");
    copy->transform()->SetPositionAndRotation(position, rotation);
    return Place(copy, parent, true);
}

Component* InstantiateComponent(const Component* original, Transform* parent) {
    if (!original) return nullptr;
    const GameObject* go = original->gameObject();
    // Components are matched by position: the original at index 2 yields the copy's index 2. If it
    // is not found, the index ends past the list and the result is null.
    size_t index = 0;
    for (; index < go->components().size(); ++index)
        if (go->components()[index] == original) break;
    GameObject* copy = Instantiate(go, parent, false);
    if (!copy || index >= copy->components().size()) return nullptr;
    return copy->components()[index];
}

}  // namespace engine
