/*
 * Binds method names to callables on game objects and components, and raises, writes and reads the
 * listener lists that files wire. One process-wide map holds the registered methods; Bind turns a
 * target, a name and an argument into a closure. Resolves and Call both go through it, so the
 * check made at load follows the same rules as the later call. ReadCalls parses entries at once
 * but leaves target ids to deferred steps, which mark entries that do not resolve as dropped
 * before a last step erases them.
 */
#include "engine/core/EventList.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
// Built on first use, because ENGINE_METHOD registers from static initialisers, whose order across
// source files is not fixed.
std::map<std::string, MethodRegistry::Invoker, std::less<>>& Methods() {
    static std::map<std::string, MethodRegistry::Invoker, std::less<>> m;
    return m;
}
std::string Key(std::string_view type, std::string_view method) {
    return std::string(type) + "::" + std::string(method);
}

// Map nodes do not move, so the pointer stays valid while further methods are added; registering
// the same key again changes the invoker behind it.
const MethodRegistry::Invoker* Lookup(std::string_view type, std::string_view method) {
    auto it = Methods().find(Key(type, method));
    return it == Methods().end() ? nullptr : &it->second;
}

// The built-in switches every object has, then the registered methods (for a game object, the
// first of its components that has one).
std::function<void()> Bind(Object* target, std::string_view method, const Json& argument) {
    // Anything but a boolean counts as on: SetActive wired without an argument activates, and only
    // an explicit false switches off.
    bool on = argument.is_boolean() ? argument.get<bool>() : true;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (method == "SetActive") return [go, on] { go->SetActive(on); };
        for (Component* c : go->components())
            if (const auto* inv = Lookup(c->typeName(), method)) return [inv, c, argument] { (*inv)(c, argument); };
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (method == "set_enabled") return [c, on] { c->set_enabled(on); };
        // The closure owns a copy of the argument but holds the target as a raw pointer, so it
        // must run while the target is alive.
        if (const auto* inv = Lookup(c->typeName(), method)) return [inv, c, argument] { (*inv)(c, argument); };
    }
    return nullptr;
}
}  // namespace

void MethodRegistry::Add(std::string typeName, std::string method, Invoker invoker) {
    Methods()[Key(typeName, method)] = std::move(invoker);
}

bool MethodRegistry::Has(std::string_view typeName, std::string_view method) {
    return Lookup(typeName, method) != nullptr;
}

// Binding runs nothing, so a null argument is enough to learn whether the name is found.
bool MethodRegistry::Resolves(Object* target, std::string_view method) {
    return target && Bind(target, method, Json()) != nullptr;
}

// True means an invoker was found and run. An invoker made by Register may still return early, for
// instance when the argument does not convert to the parameter type.
bool MethodRegistry::Call(Object* target, std::string_view method, const Json& argument) {
    if (!target) return false;
    if (auto call = Bind(target, method, argument)) {
        call();
        return true;
    }
    Log::Error("[EventList] no method \"" + std::string(method) + "\" on \"" + target->name() + "\"");
    return false;
}

namespace detail {

void InvokeCalls(const std::vector<PersistentCall>& calls, const Json& eventArgument) {
    // A called method may edit or replace the list; iterating over a copy keeps the loop and its
    // references valid.
    auto snapshot = calls;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const auto& c = snapshot[i];
        if (c.dropped) continue;
        Object* t = c.target.get();
        if (!t) continue;  // destroyed since: skipped, as on the platform
        // The stored argument wins: with 2 stored and 5 raised the method gets 2, with null stored
        // it gets 5.
        const Json& arg = c.argument.is_null() ? eventArgument : c.argument;
        // The flag goes to the live list, since the copy is thrown away; the bound check covers a
        // list that shrank during the call.
        if (!MethodRegistry::Call(t, c.method, arg) && i < calls.size()) calls[i].dropped = true;
    }
}

int LiveCallCount(const std::vector<PersistentCall>& calls) {
    int n = 0;
    for (const auto& c : calls) n += c.dropped ? 0 : 1;
    return n;
}

Json WriteCalls(const std::vector<PersistentCall>& calls, WriteContext* ctx) {
    Json a = Json::array();
    for (const auto& c : calls)
        if (!c.dropped) a.push_back(ToJson(c, ctx));
    return a;
}

void ReadCalls(const Json& j, std::vector<PersistentCall>& calls, ReadContext& ctx) {
    calls.clear();
    if (j.is_null()) return;
    if (!j.is_array()) return ctx.Fail(std::string("expected a list of listeners, found ") + JsonTypeName(j));
    // Sized once, so each entry keeps its index until the deferred steps have used it.
    calls.resize(j.size());
    for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
        const Json& e = j[i];
        ctx.PushField("[" + std::to_string(i) + "]");
        // Saved now because the field is popped before the deferred step reports its warnings.
        std::string field = ctx.fieldPath();
        if (!e.is_object()) {
            ctx.Fail(std::string("expected a listener object, found ") + JsonTypeName(e));
        } else if (auto m = e.find("method"); m == e.end() || !m->is_string() || m->get<std::string>().empty()) {
            ctx.Fail("a listener needs a method name");
        } else {
            calls[i].method = m->get<std::string>();
            if (auto a = e.find("argument"); a != e.end()) calls[i].argument = *a;
            auto t = e.find("target");
            if (t == e.end() || t->is_null()) {
                ctx.Warn("listener \"" + calls[i].method + "\" has no target; dropped");
                calls[i].dropped = true;
            } else if (!t->is_object() || !t->contains("ref") || !(*t)["ref"].is_number_integer()) {
                ctx.Fail("expected a target reference {\"ref\": id}");
            } else {
                long long id = (*t)["ref"].get<long long>();
                ctx.Defer([&calls, i, id, field](ReadContext& c) {
                    if (i >= calls.size()) return;
                    PersistentCall& call = calls[i];
                    Object* o = c.Lookup(id);
                    if (!o) {
                        c.Warn("field '" + field + "': listener \"" + call.method + "\": no object with id " +
                               std::to_string(id) + " in this file; dropped");
                        call.dropped = true;
                    } else if (!MethodRegistry::Resolves(o, call.method)) {
                        c.Warn("field '" + field + "': no method \"" + call.method + "\" on \"" + o->name() +
                               "\"; dropped");
                        call.dropped = true;
                    } else {
                        call.target.reset(o);
                    }
                });
            }
        }
        ctx.PopField();
    }
    // After every listener of this list has been looked at: keep only those that resolved.
    ctx.Defer([&calls](ReadContext&) {
        // Erasing shifts the indexes captured by the steps above, so it has to come after them.
        std::erase_if(calls, [](const PersistentCall& c) { return c.dropped; });
    });
}

}  // namespace detail

}  // namespace engine
