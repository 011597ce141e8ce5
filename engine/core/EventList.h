#pragma once
// Event lists that scenes wire up: each entry names a target object of the same file and a
// method registered for its type (with an optional constant argument); code can add runtime
// listeners too. A button's click list is one of these.
//
//   In a scene file:  "onClick": [{"target": {"ref": 12}, "method": "Play", "argument": 2}]
//   In code:          ENGINE_METHOD(MenuController, Play);   // once, at namespace scope
//
// A wired listener whose object is not in the file, or whose object has no such method, is
// reported once when the file is read and dropped, so the rest of the file still loads.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
    // Whether Call would find `method` on `target` (on the object itself, or for a game object
    // on one of its components).
    static bool Resolves(Object* target, std::string_view method);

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

// One listener a file wires.
struct PersistentCall {
    Ref<Object> target;
    std::string method;
    Json argument;  // null: pass the event's own argument, if it has one
    // Set when the call failed once: it is not tried again.
    mutable bool dropped = false;
    ENGINE_FIELDS(target, method, argument)
};

namespace detail {
// Calls the wired listeners in order. A destroyed target is skipped; a call that finds no
// method is logged once (by the registry) and dropped.
void InvokeCalls(const std::vector<PersistentCall>& calls, const Json& eventArgument);
// Reads a listener list in place (its storage must not move until the file's references are
// resolved); listeners naming a missing object or method are reported and dropped then.
void ReadCalls(const Json& j, std::vector<PersistentCall>& calls, ReadContext& ctx);
Json WriteCalls(const std::vector<PersistentCall>& calls, WriteContext* ctx);
int LiveCallCount(const std::vector<PersistentCall>& calls);
}  // namespace detail

// The wired calls plus the runtime listeners of an engine::Event, raised in that order.
template <class... Args>
class EventList : public Event<Args...> {
public:
    using Handler = typename Event<Args...>::Handler;

    EventList() = default;
    // Copies (Instantiate) take the wired calls, not the runtime listeners.
    EventList(const EventList& o) : Event<Args...>(), calls(o.calls) {}
    EventList& operator=(const EventList& o) {
        calls = o.calls;
        return *this;
    }
    EventList(EventList&&) noexcept = default;
    EventList& operator=(EventList&&) noexcept = default;

    std::vector<PersistentCall> calls;

    EventToken AddListener(Handler listener) { return this->Add(std::move(listener)); }
    bool RemoveListener(EventToken token) { return this->Remove(token); }
    void RemoveAllListeners() { this->Clear(); }
    int GetPersistentEventCount() const { return detail::LiveCallCount(calls); }

    void Invoke(Args... args) const {
        Json arg;
        if constexpr (sizeof...(Args) == 1) arg = ToJson(args...);
        if (!calls.empty()) detail::InvokeCalls(calls, arg);
        Event<Args...>::Invoke(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

    void RemapRefs(const RemapContext& ctx) {
        for (auto& c : calls) engine::RemapRefs(c.target, ctx);
    }
};

template <class... Args>
struct JsonTraits<EventList<Args...>> {
    static Json Write(const EventList<Args...>& e, WriteContext* ctx) { return detail::WriteCalls(e.calls, ctx); }
    static void Read(const Json& j, EventList<Args...>& e, ReadContext& ctx) { detail::ReadCalls(j, e.calls, ctx); }
};

}  // namespace engine
