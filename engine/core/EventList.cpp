#include "engine/core/EventList.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
std::map<std::string, MethodRegistry::Invoker, std::less<>>& Methods() {
    static std::map<std::string, MethodRegistry::Invoker, std::less<>> m;
    return m;
}
std::string Key(std::string_view type, std::string_view method) {
    return std::string(type) + "::" + std::string(method);
}
}  // namespace

void MethodRegistry::Add(std::string typeName, std::string method, Invoker invoker) {
    Methods()[Key(typeName, method)] = std::move(invoker);
}

bool MethodRegistry::Has(std::string_view typeName, std::string_view method) {
    return Methods().count(Key(typeName, method)) > 0;
}

bool MethodRegistry::Call(Object* target, std::string_view method, const Json& argument) {
    if (!target) return false;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (method == "SetActive") {
            go->SetActive(argument.is_boolean() ? argument.get<bool>() : true);
            return true;
        }
        // A method of one of its components.
        for (Component* c : go->components()) {
            auto it = Methods().find(Key(c->typeName(), method));
            if (it != Methods().end()) {
                it->second(c, argument);
                return true;
            }
        }
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (method == "set_enabled") {
            c->set_enabled(argument.is_boolean() ? argument.get<bool>() : true);
            return true;
        }
        auto it = Methods().find(Key(c->typeName(), method));
        if (it != Methods().end()) {
            it->second(c, argument);
            return true;
        }
    }
    Log::Error("[EventList] no method \"" + std::string(method) + "\" on \"" + target->name() + "\"");
    return false;
}

}  // namespace engine
