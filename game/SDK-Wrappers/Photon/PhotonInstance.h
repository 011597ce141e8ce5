#pragma once
// The one-instance rule the room layer's components share: the instance registered by its own
// creation; else the first live one in the loaded scenes; else a new scene object of the given
// name with the component added. A second component of the type on the same room client removes
// itself (the component only). Forgotten by every reset of the frame loop.
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/PlayerLoop.h"

namespace XQ::Photon {

template <class T>
class PhotonInstance {
public:
    // onCreated runs once when a new object had to be made.
    static T* Get(const std::string& objectName, const std::function<void()>& onCreated = nullptr) {
        Hook();
        if (!instance_) {
            for (T* c : engine::FindObjectsOfType<T>())
                if (!c->destroyRequested()) {
                    instance_ = c;
                    break;
                }
        }
        if (!instance_) {
            T* made = engine::GameObject::Create(objectName)->AddComponent<T>();
            if (!instance_) instance_ = made;
            if (onCreated) onCreated();
        }
        return instance_.get();
    }
    static T* Registered() {
        Hook();
        return instance_.get();
    }
    // From the component's Awake: true when it is (now) the instance, or the first of another
    // room client than the instance's (several players in one process); a duplicate on the same
    // client removes itself.
    static bool Claim(T* self) {
        Hook();
        if (instance_ && instance_.get() != self && instance_->runtime() != self->runtime()) return true;
        if (!instance_ || instance_.get() == self) {
            instance_ = self;
            return true;
        }
        engine::Object::Destroy(self);
        return false;
    }
    static bool Is(const T* self) { return instance_.get() == self; }
    static void Release(const T* self) {
        if (instance_.get() == self) instance_ = nullptr;
    }

private:
    static void Hook() {
        static const bool hooked = [] {
            engine::PlayerLoop::AddResetHook([] { instance_ = nullptr; });
            return true;
        }();
        (void)hooked;
    }
    static inline engine::Ref<T> instance_;
};

}  // namespace XQ::Photon
