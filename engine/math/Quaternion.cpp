/*
 * Builds, blends and reads back rotations held as quaternions. LookRotation assembles three
 * perpendicular axes and hands them to FromBasis, while eulerAngles goes the other way, expanding
 * the quaternion into matrix entries and reading the angles from them. The blends flip one input
 * when the dot product is negative, so they follow the shorter arc, and finish in Normalize. Slerp
 * and RotateTowards both reduce to SlerpUnclamped with a limited t. Nothing is stored between
 * calls.
 */
#include "engine/math/Quaternion.h"

#include <cmath>

namespace engine {

namespace {

// fmod keeps the sign of its first argument, so -390 becomes -30 and the added turn makes it 330.
float WrapDegrees(float deg) {
    deg = std::fmod(deg, 360.0f);
    if (deg < 0.0f) deg += 360.0f;
    // A tiny negative wraps to 360 in float: that reads as 0.
    if (deg >= 360.0f) deg = 0.0f;
    return deg;
}

// Rotation matrix (columns r, u, f) to quaternion.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch computes s as four times one component and divides by it, so the choice must
    // land on a component well away from zero. Half a turn about y has diagonal (-1, 1, -1) and
    // trace -1, so it takes the m11 branch with s = 4 and y = 1; the trace branch would take the
    // root of zero and divide by it.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Normalize(Quaternion q) {
    float mag = std::sqrt(Dot(q, q));
    if (mag < 1e-12f) return identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A quaternion stores the half angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    float half = angle * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f, hz = z * Mathf::Deg2Rad * 0.5f;
    Quaternion qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternion qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternion qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    // eulerAngles inverts exactly this product, so reordering the factors would make it read back
    // different angles.
    return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = *this;
    float n2 = Dot(q, q);
    // The matrix terms below assume unit length, so a scaled quaternion would otherwise skew them.
    if (n2 > 0.0f && std::fabs(n2 - 1.0f) > 1e-6f) q = Normalize(q);
    // All-zero gives the identity matrix below, so angles of zero.
    float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    float m02 = 2.0f * (q.x * q.z + q.w * q.y);
    float m10 = 2.0f * (q.x * q.y + q.w * q.z);
    float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    float m20 = 2.0f * (q.x * q.z - q.w * q.y);
    float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    // For R = Ry Rx Rz: m12 = -sin(pitch), (m10, m11) = cos(pitch) (sin, cos)(roll),
    // (m02, m22) = cos(pitch) (sin, cos)(yaw). Pitch stays in [-90, 90].
    float cosPitch = std::sqrt(m10 * m10 + m11 * m11);
    // cosPitch is a root and so not negative, which is what confines atan2 to the front half
    // circle.
    float pitch = std::atan2(-m12, cosPitch);
    float yaw, roll;
    // Below this limit m02, m22, m10 and m11 are all close to zero, and atan2 on them would return
    // rounding noise.
    if (cosPitch > 1e-6f) {
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: yaw and roll share one axis; put it all in yaw.
        roll = 0.0f;
        // With roll zero the first matrix column is (cos(yaw), 0, -sin(yaw)). Pitch 90, yaw 30,
        // roll 10 therefore reads back as about pitch 90, yaw 20, roll 0, which is the same
        // rotation.
        yaw = std::atan2(-m20, m00);
    }
    // Pitch is wrapped as well, so -30 is returned as 330.
    return {WrapDegrees(pitch * Mathf::Rad2Deg), WrapDegrees(yaw * Mathf::Rad2Deg),
            WrapDegrees(roll * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    Quaternion q = Normalize(*this);
    // Rounding can push w just past 1, where acos would return NaN.
    float w = Mathf::Clamp(q.w, -1.0f, 1.0f);
    // A negative w gives more than half a turn: w = -0.7071 reads as 270 degrees.
    angle = 2.0f * std::acos(w) * Mathf::Rad2Deg;
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - w * w));
    if (s < 1e-6f) {
        axis = Vector3::right();
    } else {
        axis = Vector3(q.x / s, q.y / s, q.z / s);
    }
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity();
    if (d <= -1.0f + 1e-6f) {
        // Half a turn about any axis perpendicular to from.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        // The first cross product vanishes when from lies along right; up is then perpendicular to
        // it.
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product has length sin(angle) and the scalar part is 1 + cos(angle), which stand
    // in the ratio of the half angle's sine and cosine. Normalising thus yields the half-angle
    // form without trigonometry. Opposite vectors must be handled first, since all four parts
    // vanish there.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0.0f) return identity();
    Vector3 r = Vector3::Cross(upwards, f);
    // A zero upwards ends up here too, as its cross product is also zero.
    if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward(), f);
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    return FromBasis(r, u, f);
}

// Conjugate divided by the squared length, so it also holds for quaternions that are not unit
// length: (0, 0, 0, 2) gives w = 0.5. All-zero comes back unchanged.
Quaternion Quaternion::Inverse(Quaternion q) {
    float n2 = Dot(q, q);
    if (n2 == 0.0f) return q;
    return {-q.x / n2, -q.y / n2, -q.z / n2, q.w / n2};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped.
    float d = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
    // acos is very sensitive near 1, so turns below roughly 0.16 degrees read as exactly 0;
    // RotateTowards tests for that value.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize(
        {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Dot(a, b);
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // The weights below divide by sin(theta), which shrinks toward zero here; at under about 3.6
    // degrees of turn the straight blend is nearly identical.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(Mathf::Min(d, 1.0f));
    float s = std::sin(theta);
    // With d = 0.5, theta is 60 degrees, and t = 0.5 gives both weights sin(30) / sin(60) = 0.577.
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Returns the target itself, which also keeps the division below away from zero.
    if (angle == 0.0f) return to;
    // 90 degrees apart with a step of 30 gives t = 1/3. The cap prevents overshoot; a negative
    // step gives a negative t and turns away from the target.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

}  // namespace engine
