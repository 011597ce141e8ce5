#include "game/Common/Util/SingletonSupport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"

namespace XQ::Common {

namespace {

std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// One engine reset hook serves every singleton type, whenever it was first used.
const bool kHookAdded = [] {
    engine::PlayerLoop::AddResetHook([] { ResetAllSingletons(); });
    return true;
}();

}  // namespace

void ResetAllSingletons() {
    auto resets = Resets();  // a reset may not add types, but be safe if one does
    for (auto& r : resets) r();
}

namespace detail {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
    std::string full = FullTypeName(type);
    // The last "::" outside template arguments starts the class's own name.
    size_t cut = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        char c = full[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && full[i + 1] == ':')
            cut = i + 2;
    }
    return full.substr(cut);
}

void AddSingletonReset(std::function<void()> reset) {
    (void)kHookAdded;
    Resets().push_back(std::move(reset));
}

}  // namespace detail
}  // namespace XQ::Common
