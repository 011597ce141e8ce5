#pragma once
// Base of everything the scene holds (game objects, components) and of loaded assets.
// An object that is destroyed reads as null through every Ref kept to it.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Object;
class GameObject;

// The shared cell every weak handle of one object points to; cleared when it is destroyed.
struct ObjectCell {
    Object* object = nullptr;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    virtual void set_name(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return id_; }

    // Deferred destruction: takes effect at the end of the frame (after `delay` seconds of
    // scaled time when given). Null is ignored. Works for game objects and components.
    static void Destroy(Object* object, float delay = 0.0f);
    // Destroys now, hooks included. Prefer Destroy during a frame.
    static void DestroyImmediate(Object* object);
    // Keeps a root object (or the root of the given object's tree) across single scene loads.
    static void DontDestroyOnLoad(Object* object);

    // True once Destroy was asked for (the object still answers until the end of the frame).
    bool destroyRequested() const { return destroyRequested_; }

    const std::shared_ptr<ObjectCell>& cell() const { return cell_; }

protected:
    // Called by the runtime to carry out destruction (hooks, unlinking). Defined by subclasses.
    virtual void DestroyNow() {}
    friend class Runtime;

    std::string name_;

private:
    std::shared_ptr<ObjectCell> cell_;
    int id_;
    bool destroyRequested_ = false;
};

// A weak handle: reads as null once its object is destroyed. Keep these, never raw pointers,
// to anything that can be destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { reset(object); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        reset(other.get());
    }

    T* get() const {
        if (!cell_ || !cell_->object) return nullptr;
        return ptr_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    void reset(T* object = nullptr) {
        ptr_ = object;
        cell_ = object ? static_cast<const Object*>(object)->cell() : nullptr;
    }
    Ref& operator=(T* object) {
        reset(object);
        return *this;
    }
    // True when the handle was set to an object that is now gone (as opposed to never set).
    bool destroyed() const { return cell_ && !cell_->object; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<ObjectCell> cell_;
};

}  // namespace engine
