/*
 * Answers containment, distance and overlap queries for an axis-aligned box. Each works axis by
 * axis on the corners derived from centre and extents, and changes nothing in the box.
 */
#include "engine/math/Bounds.h"

namespace engine {

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    // In a box from 0 to 2 on each axis, (3, 1, -1) gives (2, 1, 0).
    return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

bool Bounds::Intersects(const Bounds& b) const {
    Vector3 alo = min(), ahi = max(), blo = b.min(), bhi = b.max();
    return alo.x <= bhi.x && ahi.x >= blo.x && alo.y <= bhi.y && ahi.y >= blo.y && alo.z <= bhi.z &&
           ahi.z >= blo.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    // Slabs: the ray's parameter range inside each pair of faces, intersected.
    Vector3 lo = min(), hi = max(), o = ray.origin(), d = ray.direction();
    // Starting at 0 ignores hits behind the origin and gives 0 for an origin inside.
    float tmin = 0.0f, tmax = Mathf::Infinity;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces never crosses them, so only the origin's position counts,
        // and the division is avoided.
        if (Mathf::Abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) {
                distance = 0.0f;
                return false;
            }
            continue;
        }
        float inv = 1.0f / d[i];
        float t1 = (lo[i] - o[i]) * inv, t2 = (hi[i] - o[i]) * inv;
        // A negative direction meets the far face first: lo 1, hi 3, origin 5, direction -1 gives
        // 4 and 2, swapped to 2 and 4.
        if (t1 > t2) {
            float t = t1;
            t1 = t2;
            t2 = t;
        }
        tmin = Mathf::Max(tmin, t1);
        tmax = Mathf::Min(tmax, t2);
        if (tmin > tmax) {
            distance = 0.0f;
            return false;
        }
    }
    distance = tmin;
    return true;
}

}  // namespace engine
