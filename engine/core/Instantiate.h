#pragma once
// Copies of object trees: a prefab's template or any live object. References inside the tree
// point at the copies; every creation hook of the copy runs before any first-frame hook.
#include <type_traits>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Transform;

// The copy is named "<name>(Clone)" and placed in the active scene (or under `parent`).
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                        bool instantiateInWorldSpace = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

class Component;
// Copies the component's object; answers the matching component of the copy.
Component* InstantiateComponent(const Component* original, Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr)
    requires(!std::is_same_v<T, GameObject>)
{
    return static_cast<T*>(InstantiateComponent(originalComponent, parent));
}

}  // namespace engine
