/*
 * Turns network values into text for logs. ToString on a single value switches on its kind, and
 * the table and list overloads call it for their elements and add the brackets and separators.
 */
#include "engine/net/NetValue.h"

#include <cstdio>

namespace engine::net {

const char* NetKindName(NetKind kind) {
    switch (kind) {
        case NetKind::Null:
            return "null";
        case NetKind::Bool:
            return "bool";
        case NetKind::Byte:
            return "byte";
        case NetKind::Int:
            return "int";
        case NetKind::Float:
            return "float";
        case NetKind::Double:
            return "double";
        case NetKind::Text:
            return "text";
        case NetKind::Vector3:
            return "vector3";
        case NetKind::Quaternion:
            return "quaternion";
    }
    return "?";
}

NetValue::NetValue(const NetValue&) = default;
NetValue::NetValue(NetValue&&) noexcept = default;
NetValue& NetValue::operator=(const NetValue&) = default;
NetValue& NetValue::operator=(NetValue&&) noexcept = default;
NetValue::~NetValue() = default;

const std::string& NetValue::as_text() const {
    // The function returns a reference, so the fallback for other kinds must outlive the call; a
    // local string would dangle.
    static const std::string empty;
    const std::string* p = std::get_if<std::string>(&v_);
    return p ? *p : empty;
}

std::string NetValue::ToString() const {
    // Large enough for the longest case, a quaternion: four %g floats of at most 12 characters
    // plus 8 of punctuation make 56.
    char buf[128];
    switch (kind()) {
        case NetKind::Null:
            return "null";
        case NetKind::Bool:
            return as_bool() ? "true" : "false";
        case NetKind::Byte:
            // The suffix shows the kind: 5 prints as 5b for a byte and 5f for a float, while an
            // int and a double both print 5.
            return std::to_string(as_byte()) + "b";
        case NetKind::Int:
            return std::to_string(as_int());
        case NetKind::Float:
            std::snprintf(buf, sizeof buf, "%gf", as_float());
            return buf;
        case NetKind::Double:
            std::snprintf(buf, sizeof buf, "%g", as_double());
            return buf;
        case NetKind::Text:
            return "\"" + as_text() + "\"";
        case NetKind::Vector3: {
            Vec3 v = as_vector3();
            std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
            return buf;
        }
        case NetKind::Quaternion: {
            Quat q = as_quaternion();
            std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", q.x, q.y, q.z, q.w);
            return buf;
        }
    }
    return "?";
}

std::string ToString(const PropertyTable& table) {
    std::string out = "{";
    bool first = true;
    // The table is a std::map, so entries come out sorted by key, whatever order they were added
    // in.
    for (const auto& [key, value] : table) {
        if (!first) out += ", ";
        first = false;
        out += key + "=" + value.ToString();
    }
    return out + "}";
}

std::string ToString(const ValueList& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += values[i].ToString();
    }
    return out + "]";
}

}  // namespace engine::net
