#pragma once
// Base of the persistent managers: one instance per type for the whole run, created on first
// use under the object name "[ClassName]" and kept across scene loads. A manager M is declared
//   class M : public XQ::Common::Singleton<M> { ... };
// and reached with M::Instance(). Main thread only.
//
// Subclasses overriding Awake, OnDestroy or OnApplicationQuit call the base first. A second
// component of the type (say from a reloaded scene) removes itself at the end of the frame;
// its subclass Awake should skip its set-up when IsInstance() is false.
#include <string>
#include <typeinfo>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/Common/Util/SingletonSupport.h"

namespace XQ::Common {

template <class T>
class Singleton : public engine::Component {
public:
    // The registered component; found in the loaded scenes or created when there is none.
    // Null once the application is quitting.
    static T* Instance() {
        EnsureReset();
        if (applicationIsQuitting_ || engine::Application::isQuitting()) {
            engine::Log::Info("[" + detail::FullTypeName(typeid(T)) +
                              "] is already destroyed. Returning null. Please check HasInstance first before "
                              "accessing instance in destructor.");
            return nullptr;
        }
        if (!instance_) {
            if (T* found = detail::FindLiveComponent<T>()) Register(found);
        }
        if (!instance_) {
            std::string name = detail::ShortTypeName(typeid(T));
            engine::GameObject* go = engine::GameObject::Create("[" + name + "]");
            T* created = go->AddComponent<T>();  // its Awake registers it
            if (!instance_) Register(created);
            engine::Log::Info("A New Instance of [" + name + "] Created.");
        }
        return instance_.get();
    }
    // True when no live instance is registered. Makes no search.
    static bool IsDestroyed() { return !instance_; }
    static bool HasInstance() { return !IsDestroyed(); }

    // Test reset: forgets the registration and the quitting flag of this type.
    static void ResetStatics() {
        instance_.reset();
        applicationIsQuitting_ = false;
    }

    // Whether this component is the registered one (false for a duplicate about to go).
    bool IsInstance() const { return instance_.get() == static_cast<const T*>(this); }

    void Awake() override {
        EnsureReset();
        T* self = static_cast<T*>(this);
        if (!instance_ || instance_.get() == self) {
            // Also when a search registered this component before its own Awake ran: it must
            // still survive scene loads.
            Register(self);
            return;
        }
        engine::Object::Destroy(this);  // the component only; its object stays
    }
    void OnDestroy() override {
        if (IsInstance()) instance_.reset();
    }
    void OnApplicationQuit() override {
        instance_.reset();
        applicationIsQuitting_ = true;
    }

private:
    static void Register(T* component) {
        instance_ = component;
        engine::Object::DontDestroyOnLoad(component->gameObject());
    }
    static void EnsureReset() {
        if (resetAdded_) return;
        resetAdded_ = true;
        detail::AddSingletonReset([] { ResetStatics(); });
    }

    static inline engine::Ref<T> instance_;
    static inline bool applicationIsQuitting_ = false;
    static inline bool resetAdded_ = false;
};

}  // namespace XQ::Common
