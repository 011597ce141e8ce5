#pragma once
// Components live on game objects and receive the lifecycle hooks in the platform's order:
// Awake, OnEnable, Start (before the first fixed or frame step), FixedUpdate, Update,
// LateUpdate, contact and trigger reports, OnDisable, OnDestroy, OnApplicationQuit.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class Transform;
class Collision;
class Collider;

class Component : public Object {
public:
    Component();
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // A component's name is its object's name.
    const std::string& name() const;
    void set_name(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool value);
    // Enabled, on an object active in the hierarchy, and past Awake.
    bool isActiveAndEnabled() const;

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
    template <class T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }

    // ---- timed routines (stopped when this component is disabled or destroyed) ----
    CoroutineHandle StartCoroutine(Coroutine routine);
    CoroutineHandle StartCoroutine(std::string name, Coroutine routine);
    void StopCoroutine(const CoroutineHandle& handle);
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    // Delayed calls by name (scaled time); repeating when rate > 0. Which kind stops when:
    //  - InvokeKind::StopsWhenInactive (the default) behaves as a routine: it needs an active
    //    component to start, and disabling the component, hiding its object or destroying it
    //    stops the call.
    //  - InvokeKind::KeptWhileInactive keeps counting and still runs while the component is
    //    disabled or its object hidden, and may be started then (an object that hides itself
    //    and shows itself again later); only destroying the component or CancelInvoke stops it.
    // CancelInvoke and IsInvoking see both kinds.
    enum class InvokeKind { StopsWhenInactive, KeptWhileInactive };
    void Invoke(std::string name, float delay, std::function<void()> call,
                InvokeKind kind = InvokeKind::StopsWhenInactive);
    void InvokeRepeating(std::string name, float delay, float rate, std::function<void()> call,
                         InvokeKind kind = InvokeKind::StopsWhenInactive);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // ---- hooks ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The step hooks are only called on components that override them.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnTransformParentChanged() {}

    // ---- reflection (filled in by ENGINE_COMPONENT) ----
    virtual const char* typeName() const { return "Component"; }
    virtual void ReadFields(const Json&, ReadContext&) {}
    virtual Json WriteFields(WriteContext*) const { return Json::object(); }
    virtual void CopyFieldsFrom(const Component&) {}
    virtual void RemapFields(const RemapContext&) {}
    // A fresh component of the same concrete type (for copies); null for unregistered types.
    virtual Component* NewOfSameType() const { return nullptr; }
    // Whether the component may be switched off (a Transform cannot).
    virtual bool isBehaviour() const { return true; }

protected:
    void DestroyNow() override;

private:
    friend class GameObject;
    friend class Runtime;
    friend class SceneFileAccess;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable has run without a matching OnDisable
    bool startQueued_ = false;
    uint8_t stepMask_ = 7;  // FixedUpdate, Update, LateUpdate still believed overridden
    int slots_[3] = {-1, -1, -1};
};

}  // namespace engine

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
