#pragma once
// Typed values carried by the room service: property tables, remote-call arguments, creation data
// and state streams. The kinds are kept apart on the wire (a byte stays a byte, an int32 stays an
// int32, a float stays a float), so a reader gets back exactly the kind that was written.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine::net {

// Engine-neutral pose parts; the game bridges them to its own math types.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quat&) const = default;
};

enum class NetKind : std::uint8_t { Null, Bool, Byte, Int, Float, Double, Text, Vector3, Quaternion };
const char* NetKindName(NetKind kind);

class NetValue {
public:
    NetValue() = default;
    NetValue(std::nullptr_t) {}
    NetValue(bool v) : v_(v) {}
    NetValue(std::uint8_t v) : v_(v) {}
    NetValue(std::int32_t v) : v_(v) {}
    NetValue(float v) : v_(v) {}
    NetValue(double v) : v_(v) {}
    NetValue(std::string v) : v_(std::move(v)) {}
    NetValue(const char* v) : v_(std::string(v)) {}
    NetValue(Vec3 v) : v_(v) {}
    NetValue(Quat v) : v_(v) {}
    // Out of line: GCC 12 inlines the variant's moves and then warns (wrongly) that the text
    // member may be used uninitialised.
    NetValue(const NetValue&);
    NetValue(NetValue&&) noexcept;
    NetValue& operator=(const NetValue&);
    NetValue& operator=(NetValue&&) noexcept;
    ~NetValue();

    NetKind kind() const { return static_cast<NetKind>(v_.index()); }
    bool is_null() const { return kind() == NetKind::Null; }
    bool is(NetKind k) const { return kind() == k; }

    // Checked reads: the stored value when the kind matches, else `fallback`.
    bool as_bool(bool fallback = false) const { return get<bool>(fallback); }
    std::uint8_t as_byte(std::uint8_t fallback = 0) const { return get<std::uint8_t>(fallback); }
    std::int32_t as_int(std::int32_t fallback = 0) const { return get<std::int32_t>(fallback); }
    float as_float(float fallback = 0) const { return get<float>(fallback); }
    double as_double(double fallback = 0) const { return get<double>(fallback); }
    const std::string& as_text() const;
    Vec3 as_vector3(Vec3 fallback = {}) const { return get<Vec3>(fallback); }
    Quat as_quaternion(Quat fallback = {}) const { return get<Quat>(fallback); }

    std::string ToString() const;
    bool operator==(const NetValue&) const = default;

private:
    template <class T>
    T get(T fallback) const {
        const T* p = std::get_if<T>(&v_);
        return p ? *p : fallback;
    }
    std::variant<std::monostate, bool, std::uint8_t, std::int32_t, float, double, std::string, Vec3, Quat> v_;
};

using PropertyTable = std::map<std::string, NetValue>;
using ValueList = std::vector<NetValue>;

// "{key=value, ...}" for log lines.
std::string ToString(const PropertyTable& table);
std::string ToString(const ValueList& values);

}  // namespace engine::net
