/*
 * Forwards four Vector4 operations to the templates in vector_ops, which do the arithmetic. The
 * SmoothDamp template calls V::ClampMagnitude, so for Vector4 control comes back through the
 * wrapper here before it reaches the clamp template.
 */
#include "engine/math/Vector4.h"

#include "engine/math/VectorOps.h"

namespace engine {

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
    return vector_ops::MoveTowards(current, target, maxDistanceDelta);
}
Vector4 Vector4::ClampMagnitude(Vector4 v, float maxLength) {
    return vector_ops::ClampMagnitude(v, maxLength);
}
Vector4 Vector4::Project(Vector4 v, Vector4 onNormal) {
    return vector_ops::Project(v, onNormal);
}
Vector4 Vector4::SmoothDamp(Vector4 current, Vector4 target, Vector4& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    return vector_ops::SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace engine
