/*
 * Maps component names to factory functions in one process-wide table, which Create and Has search
 * without building a temporary string.
 */
#include "engine/core/Registry.h"

#include <map>

namespace engine {

namespace {
// Built on first call, so registrations that run during static initialisation find it ready.
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Types() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> types;
    return types;
}
}  // namespace

void ComponentRegistry::Add(std::string name, Factory factory) { Types()[std::move(name)] = factory; }

Component* ComponentRegistry::Create(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view name) { return Types().find(name) != Types().end(); }

}  // namespace engine
