#pragma once

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

// Axis-aligned box by centre and extents (half its size).
class Bounds {
public:
    constexpr Bounds() = default;
    constexpr Bounds(Vector3 center, Vector3 size) : center_(center), extents_(size * 0.5f) {}

    constexpr Vector3 center() const { return center_; }
    constexpr void set_center(Vector3 v) { center_ = v; }
    constexpr Vector3 extents() const { return extents_; }
    constexpr void set_extents(Vector3 v) { extents_ = v; }
    constexpr Vector3 size() const { return extents_ * 2.0f; }
    constexpr void set_size(Vector3 v) { extents_ = v * 0.5f; }
    constexpr Vector3 min() const { return center_ - extents_; }
    constexpr void set_min(Vector3 v) { SetMinMax(v, max()); }
    constexpr Vector3 max() const { return center_ + extents_; }
    constexpr void set_max(Vector3 v) { SetMinMax(min(), v); }

    constexpr void SetMinMax(Vector3 lo, Vector3 hi) {
        extents_ = (hi - lo) * 0.5f;
        center_ = lo + extents_;
    }
    // Grows to hold the point or box.
    void Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.center_ - b.extents_);
        Encapsulate(b.center_ + b.extents_);
    }
    // Adds amount to the size along every axis (half of it to each side).
    void Expand(float amount) { extents_ += Vector3(amount, amount, amount) * 0.5f; }
    void Expand(Vector3 amount) { extents_ += amount * 0.5f; }

    // Faces count as inside.
    bool Contains(Vector3 p) const;
    // The point itself when inside.
    Vector3 ClosestPoint(Vector3 p) const;
    float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }
    // Touching faces count as intersecting.
    bool Intersects(const Bounds& b) const;
    // A ray starting inside hits at distance 0.
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }
    bool IntersectRay(const Ray& ray, float& distance) const;

private:
    Vector3 center_;
    Vector3 extents_;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) {
    return a.center() == b.center() && a.extents() == b.extents();
}
constexpr bool operator!=(const Bounds& a, const Bounds& b) {
    return !(a == b);
}

}  // namespace engine
