/*
 * Gives Tweener one set of static operations per value type, so a single template can animate
 * floats, vectors, colours and rotations. Startup uses Add for relative ends and Distance for
 * speeds, Render uses Add, Lerp and Snap, and incremental loops use Sub. Add and Sub have to
 * match: adding end minus start to the start must land on the end, or loops would not join up.
 */
#pragma once
// What a value tween needs of its value type: interpolation, offsets, distance and rounding.
#include <cmath>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// Left undefined, so a Tweener of a type without a specialisation fails to compile.
template <class T>
struct TweenValue;

template <>
struct TweenValue<float> {
    // t is not clamped, because overshooting eases leave the range 0 to 1: from 0 to 10 at t 1.1
    // gives 11.
    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Distance(float a, float b) { return std::fabs(b - a); }
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    static float Snap(float v) { return std::round(v); }
};

template <>
struct TweenValue<Vector2> {
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return Vector2::LerpUnclamped(a, b, t); }
    static Vector2 Add(Vector2 a, Vector2 b) { return a + b; }
    static Vector2 Sub(Vector2 a, Vector2 b) { return a - b; }
    static float Distance(Vector2 a, Vector2 b) { return (b - a).magnitude(); }
    static Vector2 Snap(Vector2 v) { return {std::round(v.x), std::round(v.y)}; }
};

template <>
struct TweenValue<Vector3> {
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return Vector3::LerpUnclamped(a, b, t); }
    static Vector3 Add(Vector3 a, Vector3 b) { return a + b; }
    static Vector3 Sub(Vector3 a, Vector3 b) { return a - b; }
    static float Distance(Vector3 a, Vector3 b) { return (b - a).magnitude(); }
    static Vector3 Snap(Vector3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
};

template <>
struct TweenValue<Vector4> {
    static Vector4 Lerp(Vector4 a, Vector4 b, float t) { return Vector4::LerpUnclamped(a, b, t); }
    static Vector4 Add(Vector4 a, Vector4 b) { return a + b; }
    static Vector4 Sub(Vector4 a, Vector4 b) { return a - b; }
    static float Distance(Vector4 a, Vector4 b) { return (b - a).magnitude(); }
    static Vector4 Snap(Vector4 v) {
        return {std::round(v.x), std::round(v.y), std::round(v.z), std::round(v.w)};
    }
};

template <>
struct TweenValue<Color> {
    static Color Lerp(Color a, Color b, float t) { return Color::LerpUnclamped(a, b, t); }
    static Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    static Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
    static float Distance(Color a, Color b) { return TweenValue<Vector4>::Distance(Vector4(a), Vector4(b)); }
    // Left unrounded, since whole numbers would reduce a channel between 0 and 1 to its two
    // extremes.
    static Color Snap(Color v) { return v; }
};

// Rotations take the short way round; relative rotations multiply.
template <>
struct TweenValue<Quaternion> {
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) {
        return Quaternion::SlerpUnclamped(a, b, t);
    }
    static Quaternion Add(Quaternion a, Quaternion b) { return a * b; }
    // The inverse stands on the left to match Add: b * (Inverse(b) * a) gives a, while the other
    // order would not in general.
    static Quaternion Sub(Quaternion a, Quaternion b) { return Quaternion::Inverse(b) * a; }
    static float Distance(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }
    static Quaternion Snap(Quaternion v) { return v; }
};

}  // namespace engine
