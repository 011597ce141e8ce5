#pragma once
// A per-scene singleton that is created on demand: like Instancer, but when the loaded scenes
// hold no component of the type, Instance() makes one on a new object "[ClassName]". The new
// object belongs to the active scene (it is not kept across scene loads). Main thread only.
#include <string>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Common/Util/Instancer.h"

namespace XQ::Common {

template <class T>
class InstancerF : public Instancer<T> {
public:
    static T* Instance() {
        if (Instancer<T>::quitting()) return nullptr;
        if (T* found = Instancer<T>::Instance()) return found;
        std::string name = detail::ShortTypeName(typeid(T));
        engine::GameObject* go = engine::GameObject::Create("[" + name + "]");
        T* created = go->AddComponent<T>();  // its Awake registers it
        if (Instancer<T>::IsDestroyed()) Instancer<T>::Register(created);
        engine::Log::Info("A New Instance of [" + name + "] Created.");
        return Instancer<T>::Instance();
    }
};

}  // namespace XQ::Common
