/*
 * Defines the order of child keys and of values. KeyLess uses AsIntegerKey to put integer-like
 * keys first, by number, and the rest after them by bytes. CompareValues ranks both sides by type
 * and compares contents only for two numbers or two strings.
 */
#include "engine/backend/ValueOrder.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace engine::backend {

namespace {

std::optional<int64_t> AsIntegerKey(std::string_view k) {
    // 11 characters is the length of "-2147483648", the longest key that can pass.
    if (k.empty() || k.size() > 11) return std::nullopt;
    const bool negative = k.front() == '-';
    const std::string_view digits = negative ? k.substr(1) : k;
    // Only the plain spelling counts, so "007" and "-0" stay text and two different keys never tie
    // as one number.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') || (negative && digits == "0"))
        return std::nullopt;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), v);
    if (ec != std::errc() || p != k.data() + k.size()) return std::nullopt;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return v;
}

int TypeRank(const nlohmann::json* v) {
    if (!v || v->is_null()) return 0;
    // false and true have ranks of their own, so the rank alone orders them.
    if (v->is_boolean()) return v->get<bool>() ? 2 : 1;
    if (v->is_number()) return 3;
    if (v->is_string()) return 4;
    return 5;
}

int CompareNumbers(const nlohmann::json& a, const nlohmann::json& b) {
    // Integers compare as integers so 64-bit values stay exact.
    if (a.is_number_integer() && b.is_number_integer()) {
        // Signs are settled first, so a negative number is never read as a huge uint64_t.
        const bool aNeg = !a.is_number_unsigned() && a.get<int64_t>() < 0;
        const bool bNeg = !b.is_number_unsigned() && b.get<int64_t>() < 0;
        if (aNeg != bNeg) return aNeg ? -1 : 1;
        if (aNeg) {
            const int64_t x = a.get<int64_t>(), y = b.get<int64_t>();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const uint64_t x = a.get<uint64_t>(), y = b.get<uint64_t>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // With a float on either side, both are compared as double.
    const double x = a.get<double>(), y = b.get<double>();
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

bool KeyLess(std::string_view a, std::string_view b) {
    const auto ia = AsIntegerKey(a);
    const auto ib = AsIntegerKey(b);
    // By number "2" comes before "10", though as text "10" would come first.
    if (ia && ib) return *ia < *ib;
    if (ia.has_value() != ib.has_value()) return ia.has_value();
    return a < b;
}

int CompareValues(const nlohmann::json* a, const nlohmann::json* b) {
    const int ra = TypeRank(a), rb = TypeRank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 3) return CompareNumbers(*a, *b);
    if (ra == 4) {
        const auto& x = a->get_ref<const std::string&>();
        const auto& y = b->get_ref<const std::string&>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return 0;  // nulls, equal booleans and objects tie; the caller orders ties by key
}

}  // namespace engine::backend
