/*
 * Holds the 3D operations that need roots, trigonometry or vector_ops. The turning functions treat
 * direction and length separately: Slerp and RotateTowards pass through SlerpUnclamped, which
 * rotates a unit direction and scales it afterwards. Vectors of almost no length have no
 * direction, so these functions fall back to straight-line movement for them.
 */
#include "engine/math/Vector3.h"

#include "engine/math/VectorOps.h"

namespace engine {

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    return vector_ops::MoveTowards(current, target, maxDistanceDelta);
}
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    return vector_ops::ClampMagnitude(v, maxLength);
}
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    return vector_ops::Project(v, onNormal);
}
// Takes away the part along the normal: (1, 2, 3) with normal (0, 1, 0) leaves (1, 0, 3).
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}
// Expects a unit normal, since its length enters the result twice.
Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) {
    return normal * (-2.0f * Dot(normal, direction)) + direction;
}
float Vector3::Angle(Vector3 from, Vector3 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f) return 0.0f;
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}
// The sign tells on which side of the turn axis lies: (1, 0, 0) to (0, 1, 0) is +90 about (0, 0,
// 1) and -90 about (0, 0, -1).
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    return vector_ops::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
    float la = a.magnitude(), lb = b.magnitude();
    if (la < 1e-6f || lb < 1e-6f) return LerpUnclamped(a, b, t);
    Vector3 na = a / la, nb = b / lb;
    // Length is blended apart from direction: from 2 to 4, halfway gives 3.
    float length = la + (lb - la) * t;
    float d = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(d);
    // For nearly equal directions the cross product is too small to give a reliable axis.
    if (theta < 1e-5f) return LerpUnclamped(a, b, t);
    Vector3 axis = Cross(na, nb);
    if (axis.sqrMagnitude() < 1e-12f) {
        // Opposite directions: any perpendicular axis will do.
        axis = Cross(na, Vector3::right());
        // When na lies along right the first attempt is zero, and up is then perpendicular to it.
        if (axis.sqrMagnitude() < 1e-12f) axis = Cross(na, Vector3::up());
    }
    axis = axis.normalized();
    // Rodrigues: rotate na about axis (perpendicular to na) by theta * t.
    float angle = theta * t;
    // Rodrigues' third term drops out because axis is perpendicular to na.
    Vector3 dir = na * std::cos(angle) + Cross(axis, na) * std::sin(angle);
    return dir * length;
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Vector3 Vector3::RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                               float maxMagnitudeDelta) {
    float lc = current.magnitude(), lt = target.magnitude();
    if (lc < 1e-6f || lt < 1e-6f) return MoveTowards(current, target, maxMagnitudeDelta);
    float theta = std::acos(Mathf::Clamp(Dot(current / lc, target / lt), -1.0f, 1.0f));
    // The length has its own limit, independent of the angle limit.
    float length = Mathf::MoveTowards(lc, lt, maxMagnitudeDelta);
    // Directions already agree, so only the length changes; this also avoids dividing by a zero
    // theta.
    if (theta < 1e-6f) return target / lt * length;
    // A right angle is 1.571 radians, so a step of 0.5 gives t of about 0.318; the cap prevents
    // overshoot.
    float t = Mathf::Min(1.0f, maxRadiansDelta / theta);
    return SlerpUnclamped(current / lc, target / lt, t).normalized() * length;
}

// Overwrites both arguments with perpendicular unit vectors. The normal keeps its direction and
// the tangent is bent to fit, so the order of the arguments matters.
void Vector3::OrthoNormalize(Vector3& normal, Vector3& tangent) {
    normal = normal.normalized();
    if (normal == zero()) normal = right();
    tangent = ProjectOnPlane(tangent, normal).normalized();
    // The tangent was zero or ran along the normal. up replaces it, unless the normal itself lies
    // along up, where forward serves.
    if (tangent == zero()) {
        tangent = ProjectOnPlane(up(), normal).normalized();
        if (tangent == zero()) tangent = ProjectOnPlane(forward(), normal).normalized();
    }
}

}  // namespace engine
