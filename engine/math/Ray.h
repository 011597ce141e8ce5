#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// A half line; the direction is kept at unit length.
class Ray {
public:
    constexpr Ray() = default;
    Ray(Vector3 origin, Vector3 direction) : origin_(origin), direction_(direction.normalized()) {}

    Vector3 origin() const { return origin_; }
    void set_origin(Vector3 v) { origin_ = v; }
    Vector3 direction() const { return direction_; }
    void set_direction(Vector3 v) { direction_ = v.normalized(); }

    Vector3 GetPoint(float distance) const { return origin_ + direction_ * distance; }

private:
    Vector3 origin_;
    Vector3 direction_ = Vector3::forward();
};

}  // namespace engine
