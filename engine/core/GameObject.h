#pragma once
// Scene objects: a name, tag, layer, active flag, a transform, and components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Transform;
struct Scene;

class GameObject : public Object {
public:
    // A new active object at the origin, in the active scene.
    static GameObject* Create(std::string name = "GameObject");
    ~GameObject() override;

    Transform* transform() const { return transform_; }

    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool value);
    bool isStatic = false;

    Scene scene() const;
    int sceneHandle() const { return sceneHandle_; }

    // ---- components ----
    // Creates and attaches a component; its Awake (and OnEnable) run before this returns when
    // the object is active. Adding a Transform subclass replaces the object's transform.
    template <class T>
    T* AddComponent();
    // By registered type name; null (with an error log) when the name is unknown.
    Component* AddComponent(std::string_view typeName);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    const std::vector<Component*>& components() const { return components_; }

    // ---- look-ups in the loaded scenes (active objects only) ----
    // A name, or a path "Parent/Child" from a root.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

protected:
    void DestroyNow() override;

private:
    friend class Runtime;
    friend class Transform;
    friend class SceneFileAccess;
    GameObject();
    void Attach(Component* component);
    void ReplaceTransform(Transform* replacement);

    Transform* transform_ = nullptr;
    std::vector<Component*> components_;  // owned; transform first
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    int sceneHandle_ = 0;
    size_t slot_ = 0;  // index in the runtime's object table
    bool dying_ = false;
};

// First active component of a type in the loaded scenes (inactive too on request).
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/core/GameObject.inl"
