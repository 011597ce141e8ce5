/*
 * Builds, combines, inverts and applies 4x4 matrices, addressing the sixteen floats directly by
 * their column-major index. TRS is the common builder: Translate, Rotate, Scale and LookAt fill in
 * neutral arguments and call it, and rotation() and lossyScale() read back the columns it lays
 * out. determinant() and inverse() share one cofactor routine. The projections are written out
 * element by element over a zeroed matrix, so entries they do not set are 0.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Vector4 Matrix4x4::GetColumn(int i) const {
    const float* c = data() + 4 * i;
    return {c[0], c[1], c[2], c[3]};
}

// Elements of a row lie 4 floats apart, while those of a column are adjacent.
Vector4 Matrix4x4::GetRow(int i) const {
    const float* d = data();
    return {d[i], d[i + 4], d[i + 8], d[i + 12]};
}

void Matrix4x4::SetColumn(int i, Vector4 v) {
    float* c = data() + 4 * i;
    c[0] = v.x;
    c[1] = v.y;
    c[2] = v.z;
    c[3] = v.w;
}

void Matrix4x4::SetRow(int i, Vector4 v) {
    float* d = data();
    d[i] = v.x;
    d[i + 4] = v.y;
    d[i + 8] = v.z;
    d[i + 12] = v.w;
}

Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s) {
    // The columns of the result are the images of the three axes, each stretched by its own scale
    // factor. Their w of 0 keeps translation off directions, and the 1 in the last column makes
    // pos the image of the origin.
    Vector3 r = q * Vector3::right(), u = q * Vector3::up(), f = q * Vector3::forward();
    return {Vector4(r * s.x, 0.0f), Vector4(u * s.y, 0.0f), Vector4(f * s.z, 0.0f), Vector4(pos, 1.0f)};
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) {
    return TRS(v, Quaternion::identity(), Vector3::one());
}
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    return TRS(Vector3::zero(), q, Vector3::one());
}
Matrix4x4 Matrix4x4::Scale(Vector3 v) {
    return TRS(Vector3::zero(), Quaternion::identity(), v);
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    // Cotangent of half the vertical angle: a fov of 90 gives 1 / tan(45) = 1, so y fills the view
    // where it equals the distance.
    float f = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 m;
    m.m[0] = f / aspect;
    m.m[5] = f;
    // Together with m[14] this maps eye z = -zNear to depth -1 and -zFar to +1 after the divide.
    // zNear and zFar must differ, and aspect must not be 0.
    m.m[10] = (zFar + zNear) / (zNear - zFar);
    m.m[14] = 2.0f * zFar * zNear / (zNear - zFar);
    // Makes clip w equal to -z, the distance in front of the eye, so the later divide shrinks far
    // things.
    m.m[11] = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m;
    // Scales and offsets each range to [-1, 1]: left 0 and right 800 give a scale of 0.0025 and an
    // offset of -1, so x = 800 lands on 1. Opposite bounds must differ.
    m.m[0] = 2.0f / (right - left);
    m.m[5] = 2.0f / (top - bottom);
    m.m[10] = -2.0f / (zFar - zNear);
    m.m[12] = -(right + left) / (right - left);
    m.m[13] = -(top + bottom) / (top - bottom);
    m.m[14] = -(zFar + zNear) / (zFar - zNear);
    // w stays 1, so there is no perspective shrinking.
    m.m[15] = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    // If from equals to, LookRotation receives a zero direction.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

namespace {

// Cofactors of a 4x4 held as 16 floats; works for either storage order.
void Cofactors(const float* m, float* inv) {
    // Fills inv with the adjugate, the cofactors already transposed, so inv times m is the
    // determinant times identity. Transposing the input just transposes the output, hence either
    // order works. inv must not be the same array as m, whose elements are still read after the
    // first writes. Terms start with a minus where row plus column of the output index is odd.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
}

}  // namespace

float Matrix4x4::determinant() const {
    float inv[16];
    Cofactors(m, inv);
    // Expands along the first column, m[0] to m[3], whose cofactors sit 4 apart in inv because
    // they are transposed.
    return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

Matrix4x4 Matrix4x4::inverse() const {
    float inv[16];
    Cofactors(m, inv);
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix4x4 r;
    // r is still all zeros here. The test is for exactly 0, so a nearly singular matrix is still
    // inverted, with large elements.
    if (det == 0.0f || !std::isfinite(det)) return r;
    float invDet = 1.0f / det;
    // For a scale of (2, 3, 4), inv[0] is 3 * 4 = 12 and det is 24, giving 0.5 = 1 / 2.
    for (int i = 0; i < 16; ++i) r[i] = inv[i] * invDet;
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) r(col, row) = (*this)(row, col);
    return r;
}

bool Matrix4x4::isIdentity() const {
    // Exact comparison: a product that is identity but for rounding answers false.
    return *this == identity();
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // An affine matrix has the bottom row 0, 0, 0, 1, so w is 1 and the divide changes nothing. A
    // point with w = 0 has no finite image.
    w = 1.0f / w;
    return {x * w, y * w, z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    // Gives the same as MultiplyPoint for affine matrices without the divide; a projection needs
    // MultiplyPoint.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    // Translation is left out and length follows the scale. Surface normals under uneven scale
    // need the inverse transpose instead.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Quaternion Matrix4x4::rotation() const {
    // Reads the forward and up columns as TRS lays them out. The right column is not consulted, so
    // a mirrored x axis goes unnoticed.
    Vector3 f(m[8], m[9], m[10]), u(m[4], m[5], m[6]);
    return Quaternion::LookRotation(f, u);
}

Vector3 Matrix4x4::lossyScale() const {
    // Lengths carry no sign: a scale of (-2, 1, 1) reads back as (2, 1, 1).
    return {Vector3(m[0], m[1], m[2]).magnitude(), Vector3(m[4], m[5], m[6]).magnitude(),
            Vector3(m[8], m[9], m[10]).magnitude()};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // A separate result keeps a and b intact while they are read, so m = m * b works. Order
    // matters: moving by 5 times scaling by 2 takes x = 1 to 7, the other order to 12.
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a(row, k) * b(k, col);
            r(row, col) = s;
        }
    return r;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    // Keeps w and does no divide, so the result is still in clip space after a projection.
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z + m.m[12] * v.w,
            m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z + m.m[13] * v.w,
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z + m.m[14] * v.w,
            m.m[3] * v.x + m.m[7] * v.y + m.m[11] * v.z + m.m[15] * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // No tolerance, unlike Color equality, and a matrix holding NaN is unequal even to itself.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace engine
