/*
 * Holds the 2D operations kept out of the header: stepping, length clamping and damping are
 * forwarded to vector_ops, while reflection and angles are worked out here.
 */
#include "engine/math/Vector2.h"

#include "engine/math/VectorOps.h"

namespace engine {

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    return vector_ops::MoveTowards(current, target, maxDistanceDelta);
}
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    return vector_ops::ClampMagnitude(v, maxLength);
}
// Expects a unit normal. (1, -1) off (0, 1) has dot -1, so (0, 2) is added, giving (1, 1).
Vector2 Vector2::Reflect(Vector2 direction, Vector2 normal) {
    return normal * (-2.0f * Dot(normal, direction)) + direction;
}
float Vector2::Angle(Vector2 from, Vector2 to) {
    float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    // A vector of almost no length has no direction, so the angle is taken as 0.
    if (denom < 1e-15f) return 0.0f;
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}
float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // The 2D cross product is positive when to lies counter-clockwise: (1, 0) to (0, 1) gives 1,
    // hence +90.
    float sign = Mathf::Sign(from.x * to.y - from.y * to.x);
    return Angle(from, to) * sign;
}
Vector2 Vector2::SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    return vector_ops::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace engine
