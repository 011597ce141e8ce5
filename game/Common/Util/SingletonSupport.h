#pragma once
// What the three singleton bases share: type names for logs and object names, the search of
// the loaded scenes, and the test reset of every type's registration.
#include <functional>
#include <string>
#include <typeinfo>

#include "engine/core/GameObject.h"

namespace XQ::Common {

// Clears the registration and quitting flag of every singleton type (also run by
// engine::PlayerLoop::ResetAll).
void ResetAllSingletons();

namespace detail {

// "XQ::Common::Foo" for logs.
std::string FullTypeName(const std::type_info& type);
// "Foo" for object names.
std::string ShortTypeName(const std::type_info& type);
// Each singleton type adds its reset once, on first use.
void AddSingletonReset(std::function<void()> reset);

// The first component of type T on an active object of the loaded scenes, skipping one whose
// destruction is already pending (it would vanish at the end of the frame).
template <class T>
T* FindLiveComponent() {
    for (T* c : engine::FindObjectsOfType<T>())
        if (!c->destroyRequested()) return c;
    return nullptr;
}

}  // namespace detail
}  // namespace XQ::Common
