/*
 * Keeps one process-wide table from method name to invokers and, for an incoming call, tries the
 * invokers under its name until one accepts the component and the arguments.
 */
#include "engine/net/RemoteCalls.h"

#include <map>
#include <vector>

namespace engine::net {

namespace {
std::map<std::string, std::vector<RpcRegistry::Invoker>>& Table() {
    // Built on first use, so components that register during static initialisation find it ready
    // whatever the order of source files.
    static std::map<std::string, std::vector<RpcRegistry::Invoker>> table;
    return table;
}
}  // namespace

namespace detail {
std::string KindList(const NetKind* kinds, std::size_t n) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(NetKindName(kinds[i]));
    return s + ")";
}
std::string KindList(const ValueList& values) {
    std::string s = "(";
    for (std::size_t i = 0; i < values.size(); ++i)
        s += (i ? ", " : "") + std::string(NetKindName(values[i].kind()));
    return s + ")";
}
}  // namespace detail

void RpcRegistry::AddRaw(std::string name, Invoker invoker) {
    Table()[std::move(name)].push_back(std::move(invoker));
}

RpcOutcome RpcRegistry::Dispatch(Component* component, const RpcCall& call, std::string* why) {
    auto it = Table().find(call.method);
    if (it == Table().end() || !component) return RpcOutcome::NoMethod;
    RpcOutcome result = RpcOutcome::NoMethod;
    for (const auto& invoke : it->second) {
        RpcOutcome r = invoke(component, call, why);
        if (r == RpcOutcome::Called) return r;
        // Remembered but not final: another component type may list the same name, and its invoker
        // can still accept the call.
        if (r == RpcOutcome::BadArguments) result = r;
    }
    return result;
}

}  // namespace engine::net
