#pragma once
// Base of the per-scene singletons (screens, panels, mode managers): the newest component of
// the type registers itself, and Instance() only looks in the loaded scenes; nothing is ever
// created and nothing is kept across scene loads. Main thread only.
//   class GameplayUI : public XQ::Common::Instancer<GameplayUI> { ... };
// Subclasses overriding Awake, OnDestroy or OnApplicationQuit call the base first.
#include <typeinfo>

#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/Common/Util/SingletonSupport.h"

namespace XQ::Common {

template <class T>
class Instancer : public engine::Component {
public:
    // The registered component, or the first one in the loaded scenes; null when there is
    // none or the application is quitting.
    static T* Instance() {
        EnsureReset();
        if (applicationIsQuitting_ || engine::Application::isQuitting()) return nullptr;
        if (!instance_) {
            if (T* found = detail::FindLiveComponent<T>()) instance_ = found;
        }
        return instance_.get();
    }
    static bool IsDestroyed() { return !instance_; }
    static bool HasInstance() { return !IsDestroyed(); }

    // Test reset: forgets the registration and the quitting flag of this type.
    static void ResetStatics() {
        instance_.reset();
        applicationIsQuitting_ = false;
    }

    bool IsInstance() const { return instance_.get() == static_cast<const T*>(this); }

    void Awake() override {
        EnsureReset();
        T* self = static_cast<T*>(this);
        if (instance_ && instance_.get() != self)
            engine::Log::Info("[XQ][Instancer] Multiple instances of " + detail::FullTypeName(typeid(T)) +
                              " found!");
        instance_ = self;  // the newest one wins
    }
    void OnDestroy() override {
        if (IsInstance()) instance_.reset();
    }
    void OnApplicationQuit() override {
        instance_.reset();
        applicationIsQuitting_ = true;
    }

protected:
    static bool quitting() { return applicationIsQuitting_ || engine::Application::isQuitting(); }
    static void Register(T* component) { instance_ = component; }
    static void EnsureReset() {
        if (resetAdded_) return;
        resetAdded_ = true;
        detail::AddSingletonReset([] { ResetStatics(); });
    }

private:
    static inline engine::Ref<T> instance_;
    static inline bool applicationIsQuitting_ = false;
    static inline bool resetAdded_ = false;
};

}  // namespace XQ::Common
