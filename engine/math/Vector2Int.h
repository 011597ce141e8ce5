/*
 * An integer counterpart to Vector2 with component-wise arithmetic and exact comparison. Turning
 * it into a Vector2 is implicit, whereas the way back goes through a named rounding function.
 * Arithmetic stays in int, so sums and products must fit that type; lengths alone are returned as
 * float.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
    // Implicit, so a Vector2Int can be passed where a Vector2 is expected. Float holds integers
    // exactly only up to 16777216 in size; 16777217 becomes 16777216.
    constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

    static constexpr Vector2Int zero() { return {0, 0}; }
    static constexpr Vector2Int one() { return {1, 1}; }
    static constexpr Vector2Int up() { return {0, 1}; }
    static constexpr Vector2Int down() { return {0, -1}; }
    static constexpr Vector2Int left() { return {-1, 0}; }
    static constexpr Vector2Int right() { return {1, 0}; }

    // Any index other than 0 selects y, without a range check.
    constexpr int& operator[](int i) { return i == 0 ? x : y; }
    constexpr int operator[](int i) const { return i == 0 ? x : y; }
    // Summed in int, so the result must stay within 2147483647; a single component of 46341
    // already exceeds that.
    constexpr int sqrMagnitude() const { return x * x + y * y; }
    // The conversion to float comes after the integer sum, so the range limit of sqrMagnitude
    // applies here and in Distance.
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

    static float Distance(Vector2Int a, Vector2Int b) { return Vector2Int(a.x - b.x, a.y - b.y).magnitude(); }
    static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    static constexpr Vector2Int Scale(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
    // Limits each axis in place and expects lo not to exceed hi on either. (5, -2) held between
    // (0, 0) and (3, 3) becomes (3, 0).
    void Clamp(Vector2Int lo, Vector2Int hi) {
        x = Mathf::Clamp(x, lo.x, hi.x);
        y = Mathf::Clamp(y, lo.y, hi.y);
    }
    // Each component is converted on its own; the caller picks the rounding rule by name because
    // no constructor here takes a Vector2.
    static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
    static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
    static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }

    constexpr Vector2Int operator-() const { return {-x, -y}; }
    constexpr Vector2Int& operator+=(Vector2Int o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2Int& operator-=(Vector2Int o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2Int& operator*=(int s) {
        x *= s;
        y *= s;
        return *this;
    }
};

constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2Int operator*(Vector2Int a, Vector2Int b) {
    return {a.x * b.x, a.y * b.y};
}
constexpr Vector2Int operator*(Vector2Int a, int s) {
    return {a.x * s, a.y * s};
}
constexpr Vector2Int operator*(int s, Vector2Int a) {
    return {a.x * s, a.y * s};
}
// Integer division drops the fraction toward zero, so (-3, 3) / 2 gives (-1, 1). s must not be
// zero.
constexpr Vector2Int operator/(Vector2Int a, int s) {
    return {a.x / s, a.y / s};
}
// Exact, unlike the tolerance used by Vector2.
constexpr bool operator==(Vector2Int a, Vector2Int b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Vector2Int a, Vector2Int b) {
    return !(a == b);
}

}  // namespace engine
