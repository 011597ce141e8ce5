#pragma once
// Remote calls by name on component methods. A component type lists the methods a peer may call,
// once, in its body:
//
//   class Horn : public engine::Component {
//       ENGINE_COMPONENT(Horn)
//       ENGINE_RPCS(Horn, Honk, SetColour)
//   public:
//       void Honk(std::int32_t times, const engine::net::RpcInfo& info);  // info: optional, last
//       void SetColour(engine::Vector3 rgb);
//   };
//
// A call's arguments are checked against the method's parameters, kind by kind and in number,
// before the method runs; a call that does not match is refused (never cast). Parameter types:
// bool, std::uint8_t, std::int32_t, float, double, std::string, Vec3/Vector3, Quat/Quaternion.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Reflection.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetworkView.h"

namespace engine {
class Component;
}

namespace engine::net {

// Who sent a call and when the server relayed it.
struct RpcInfo {
    int sender_actor = 0;
    double sent_time = 0;
    int view_id = 0;
};

enum class RpcOutcome {
    NoMethod,   // this component has no method of that name
    Called,
    BadArguments,  // the method exists; the arguments do not match it (why says how)
};

namespace detail {

template <class T>
struct RpcArg;  // the wire kind of a parameter type and how to take it from a value
#define ENGINE_RPC_ARG(Type, Kind, Get)                                       \
    template <>                                                               \
    struct RpcArg<Type> {                                                     \
        static constexpr NetKind kind = NetKind::Kind;                        \
        static Type Take(const NetValue& v) { return Get; }                   \
    };
ENGINE_RPC_ARG(bool, Bool, v.as_bool())
ENGINE_RPC_ARG(std::uint8_t, Byte, v.as_byte())
ENGINE_RPC_ARG(std::int32_t, Int, v.as_int())
ENGINE_RPC_ARG(float, Float, v.as_float())
ENGINE_RPC_ARG(double, Double, v.as_double())
ENGINE_RPC_ARG(std::string, Text, v.as_text())
ENGINE_RPC_ARG(Vec3, Vector3, v.as_vector3())
ENGINE_RPC_ARG(Quat, Quaternion, v.as_quaternion())
ENGINE_RPC_ARG(Vector3, Vector3, (Vector3{v.as_vector3().x, v.as_vector3().y, v.as_vector3().z}))
ENGINE_RPC_ARG(Quaternion, Quaternion,
               (Quaternion{v.as_quaternion().x, v.as_quaternion().y, v.as_quaternion().z, v.as_quaternion().w}))
#undef ENGINE_RPC_ARG

template <class P>
using RpcParam = std::remove_cvref_t<P>;

template <class P>
constexpr NetKind RpcKindOf() {
    if constexpr (std::is_same_v<RpcParam<P>, RpcInfo>) return NetKind::Null;
    else return RpcArg<RpcParam<P>>::kind;
}

template <class... A>
constexpr bool kLastIsInfo = [] {
    if constexpr (sizeof...(A) == 0) return false;
    else return std::is_same_v<RpcParam<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>, RpcInfo>;
}();

// "(int, float)" for log lines.
std::string KindList(const NetKind* kinds, std::size_t n);
std::string KindList(const ValueList& values);

template <class P>
decltype(auto) RpcTakeArg(const RpcCall& call, std::size_t i, const RpcInfo& info) {
    if constexpr (std::is_same_v<RpcParam<P>, RpcInfo>) return (info);
    else return RpcArg<RpcParam<P>>::Take(call.args[i]);
}

template <class T, class... A, std::size_t... I>
RpcOutcome RpcInvoke(T* self, void (T::*method)(A...), const RpcCall& call, std::string* why,
                     std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(A) - (kLastIsInfo<A...> ? 1 : 0);
    constexpr NetKind expected[sizeof...(A) + 1] = {RpcKindOf<A>()..., NetKind::Null};
    bool match = call.args.size() == n;
    for (std::size_t i = 0; match && i != n; ++i) match = call.args[i].is(expected[i]);
    if (!match) {
        if (why) *why = "expects " + KindList(expected, n) + ", got " + KindList(call.args);
        return RpcOutcome::BadArguments;
    }
    RpcInfo info{call.sender_actor, call.sent_time, call.view_id};
    (self->*method)(RpcTakeArg<A>(call, I, info)...);
    return RpcOutcome::Called;
}

}  // namespace detail

class RpcRegistry {
public:
    using Invoker = std::function<RpcOutcome(Component*, const RpcCall&, std::string* why)>;

    template <class T, class... A>
    static bool Add(const char* name, void (T::*method)(A...)) {
        static_assert(sizeof...(A) == 0 || !(std::is_same_v<detail::RpcParam<A>, RpcInfo> || ...) ||
                          detail::kLastIsInfo<A...>,
                      "RpcInfo may only be the last parameter");
        AddRaw(name, [method](Component* c, const RpcCall& call, std::string* why) {
            T* self = dynamic_cast<T*>(c);
            if (!self) return RpcOutcome::NoMethod;
            return detail::RpcInvoke(self, method, call, why, std::index_sequence_for<A...>{});
        });
        return true;
    }
    static void AddRaw(std::string name, Invoker invoker);
    // Runs call.method on `component` when its type lists it.
    static RpcOutcome Dispatch(Component* component, const RpcCall& call, std::string* why);
};

}  // namespace engine::net

#define ENGINE_RPC_ADD_ONE(m) ::engine::net::RpcRegistry::Add(#m, &RpcSelf_::m);

// Lists the methods of a component type that peers may call by name.
#define ENGINE_RPCS(Type, ...)                                     \
private:                                                           \
    using RpcSelf_ = Type;                                         \
    static bool RegisterRpcs_() {                                  \
        ENGINE_REFL_FOR_EACH(ENGINE_RPC_ADD_ONE, __VA_ARGS__)      \
        return true;                                               \
    }                                                              \
    static inline const bool engineRpcsRegistered_ = RegisterRpcs_(); \
                                                                   \
public:
