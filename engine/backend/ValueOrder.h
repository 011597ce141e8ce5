#pragma once
// The database's ordering rules, shared by the server's queries and the client's snapshots.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine::backend {

// Child keys: keys that read as 32-bit integers come first in numeric order, then every other
// key in byte order.
bool KeyLess(std::string_view a, std::string_view b);

// Values ordered by a child: missing or null < false < true < numbers (by value) < texts (byte
// order) < objects. Returns <0, 0 or >0.
int CompareValues(const nlohmann::json* a, const nlohmann::json* b);

}  // namespace engine::backend
