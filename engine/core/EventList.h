#pragma once
// Event lists that scenes wire up: each entry names a target object of the same file and a
// method registered for its type (with an optional constant argument); code can add runtime
// listeners too. A button's click list is one of these.
//
//   In a scene file:  "onClick": [{"target": {"ref": 12}, "method": "Play", "argument": 2}]
//   In code:          ENGINE_METHOD(MenuController, Play);   // once, at namespace scope
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class Component;

class MethodRegistry {
public:
    // A callable taking the target and the argument (null when none was stored and none passed).
    using Invoker = std::function<void(Object* target, const Json& argument)>;
    static void Add(std::string typeName, std::string method, Invoker invoker);
    // False (with an error log) when the target's type has no such method.
    static bool Call(Object* target, std::string_view method, const Json& argument);
    static bool Has(std::string_view typeName, std::string_view method);

    template <class T>
    static bool Register(std::string typeName, std::string method, void (T::*fn)()) {
        Add(std::move(typeName), std::move(method), [fn](Object* o, const Json&) {
            if (auto* t = dynamic_cast<T*>(o)) (t->*fn)();
        });
        return true;
    }
    template <class T, class A>
    static bool Register(std::string typeName, std::string method, void (T::*fn)(A)) {
        using V = std::remove_cvref_t<A>;
        std::string name = method;
        Add(std::move(typeName), std::move(method), [fn, name](Object* o, const Json& arg) {
            auto* t = dynamic_cast<T*>(o);
            if (!t) return;
            V value{};
            if (!arg.is_null()) {
                ReadContext ctx("event list");
                FromJson(arg, value, ctx);
                if (ctx.failed()) return;
            }
            (t->*fn)(value);
        });
        return true;
    }
};

#define ENGINE_METHOD(Type, Method) \
    static const bool engineMethod_##Type##_##Method = ::engine::MethodRegistry::Register(#Type, #Method, &Type::Method)

template <class... Args>
class EventList {
public:
    struct PersistentCall {
        Ref<Object> target;
        std::string method;
        Json argument;  // null: pass the event's own argument, if it has one
        ENGINE_FIELDS(target, method, argument)
    };

    EventList() = default;
    // Copies (Instantiate) take the wired calls, not the runtime listeners.
    EventList(const EventList& o) : calls(o.calls) {}
    EventList& operator=(const EventList& o) {
        calls = o.calls;
        return *this;
    }

    std::vector<PersistentCall> calls;

    EventToken AddListener(std::function<void(Args...)> listener) { return listeners_.Add(std::move(listener)); }
    void RemoveListener(EventToken token) { listeners_.Remove(token); }
    void RemoveAllListeners() { listeners_.Clear(); }
    int GetPersistentEventCount() const { return static_cast<int>(calls.size()); }

    void Invoke(Args... args) const {
        auto snapshot = calls;
        for (const auto& c : snapshot) {
            Object* t = c.target.get();
            if (!t) continue;  // destroyed or never set: skipped, as on the platform
            Json arg = c.argument;
            if constexpr (sizeof...(Args) == 1) {
                if (arg.is_null()) arg = ToJson(args...);
            }
            MethodRegistry::Call(t, c.method, arg);
        }
        listeners_.Invoke(args...);
    }

    void RemapRefs(const RemapContext& ctx) {
        for (auto& c : calls) engine::RemapRefs(c.target, ctx);
    }

private:
    Event<Args...> listeners_;
};

template <class... Args>
struct JsonTraits<EventList<Args...>> {
    static Json Write(const EventList<Args...>& e, WriteContext* ctx) { return ToJson(e.calls, ctx); }
    static void Read(const Json& j, EventList<Args...>& e, ReadContext& ctx) { FromJson(j, e.calls, ctx); }
};

}  // namespace engine
