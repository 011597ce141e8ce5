/*
 * Demangles a type name through the C++ ABI, freeing its malloc'd buffer, and returns the input
 * unchanged on failure.
 */
#include "game/TorvaCarController/Scripts/TorvaSingleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace torva_detail {

std::string DemangledName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    if (status != 0 || !out) return mangled;
    return out.get();
}

}  // namespace torva_detail
