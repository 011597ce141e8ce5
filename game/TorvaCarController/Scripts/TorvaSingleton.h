#pragma once
// One scene-wide instance of a component type, found or created on first use. Unlike the
// persistent managers it does not survive scene loads: a destroyed instance reads as missing,
// and the next access finds or makes a new one.
//   class TorvaSkidmarksManager : public TorvaSingleton<TorvaSkidmarksManager> { ... };
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/PlayerLoop.h"

template <class T>
class TorvaSingleton : public engine::Component {
public:
    // Never null.
    static T* Instance() {
        // Recursive, so that T's creation code may itself ask for the instance.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        EnsureResetHook();
        if (m_Instance) return m_Instance.get();
        m_Instance = engine::FindObjectOfType<T>();
        if (m_Instance) return m_Instance.get();
        engine::GameObject* go = engine::GameObject::Create(TypeName());
        m_Instance = go->AddComponent<T>();
        return m_Instance.get();
    }
    // Forgets the cached instance (tests; every reset of the frame loop does it too).
    static void ResetStatics() {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_Instance.reset();
    }

protected:
    // The object name of a created instance: the class name.
    static std::string TypeName();

private:
    static void EnsureResetHook() {
        if (resetHooked_) return;
        resetHooked_ = true;
        engine::PlayerLoop::AddResetHook([] { ResetStatics(); });
    }

    static inline engine::Ref<T> m_Instance;
    static inline std::recursive_mutex m_Lock;
    static inline bool resetHooked_ = false;
};

namespace torva_detail {
std::string DemangledName(const char* mangled);
}

template <class T>
std::string TorvaSingleton<T>::TypeName() {
    return torva_detail::DemangledName(typeid(T).name());
}
