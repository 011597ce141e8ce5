/*
 * Checks 4x4 matrices from their storage up to projection and facing. Layout comes first because
 * the other tests rely on it: columns are stored one after another and the translation sits in the
 * last one. The transform tests then follow known points through a matrix, read position, rotation
 * and scale back out, and undo the matrix with its inverse. The product A * B applies B first
 * throughout.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Matrix4x4.h"

namespace engine {
namespace {

::testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-4f) {
    // Compares in storage order, so a reported element i is row i % 4, column i / 4. The first
    // mismatch ends the check.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

TEST(MatrixTest, StorageIsColumnMajor) {
    // Element 12 is row 0 of column 3, since the index is row + 4 * column.
    Matrix4x4 t = Matrix4x4::Translate(Vector3(1, 2, 3));
    EXPECT_EQ(t[12], 1.0f);
    EXPECT_EQ(t[13], 2.0f);
    EXPECT_EQ(t[14], 3.0f);
    EXPECT_EQ(t(0, 3), 1.0f);
    EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));
    Matrix4x4 m = Matrix4x4::identity();
    m.SetColumn(1, Vector4(5, 6, 7, 8));
    EXPECT_EQ(m(2, 1), 7.0f);
    m.SetRow(3, Vector4(9, 9, 9, 9));
    EXPECT_EQ(m(3, 0), 9.0f);
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
    EXPECT_FALSE(m.isIdentity());
}

TEST(MatrixTest, TrsScalesThenRotatesThenMoves) {
    Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), Vector3(2, 2, 2));
    // (1,0,0) -> scaled (2,0,0) -> yaw 90 takes +x to -z: (0,0,-2) -> moved (1,2,1).
    EXPECT_TRUE(Near3(m.MultiplyPoint3x4(Vector3(1, 0, 0)), Vector3(1, 2, 1)));
    EXPECT_TRUE(Near3(m.MultiplyPoint(Vector3(1, 0, 0)), Vector3(1, 2, 1)));
    // A direction is scaled and rotated but not moved, which is why this lacks the (1, 2, 3)
    // offset of the points above.
    EXPECT_TRUE(Near3(m.MultiplyVector(Vector3(1, 0, 0)), Vector3(0, 0, -2)));
    EXPECT_TRUE(Near3(m.GetPosition(), Vector3(1, 2, 3)));
    EXPECT_TRUE(SameRotation(m.rotation(), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(Near3(m.lossyScale(), Vector3(2, 2, 2)));

    // Uneven scale mixed with rotation shows whether the scale is divided out of each axis before
    // the rotation is read.
    Matrix4x4 n = Matrix4x4::TRS(Vector3(-4, 0, 9), Quaternion::Euler(10, 20, 30), Vector3(1, 3, 0.5f));
    EXPECT_TRUE(SameRotation(n.rotation(), Quaternion::Euler(10, 20, 30)));
    EXPECT_TRUE(Near3(n.lossyScale(), Vector3(1, 3, 0.5f)));
    // A * B applies B first.
    Matrix4x4 ab = Matrix4x4::Translate(Vector3(1, 0, 0)) * Matrix4x4::Scale(Vector3(2, 2, 2));
    // Doubling first and then moving gives 1 * 2 + 1 = 3. The other order would give 4.
    EXPECT_TRUE(Near3(ab.MultiplyPoint(Vector3(1, 0, 0)), Vector3(3, 0, 0)));
    EXPECT_EQ(ab * Vector4(1, 0, 0, 1), Vector4(3, 0, 0, 1));
}

TEST(MatrixTest, InverseTransposeDeterminant) {
    Matrix4x4 m = Matrix4x4::TRS(Vector3(-4, 0, 9), Quaternion::Euler(10, 20, 30), Vector3(1, 3, 0.5f));
    EXPECT_TRUE(NearMatrix(m * m.inverse(), Matrix4x4::identity()));
    EXPECT_TRUE(Near3(m.inverse().MultiplyPoint(m.MultiplyPoint(Vector3(7, -2, 5))), Vector3(7, -2, 5)));
    // A rotation contributes 1 and a translation nothing, so the determinant is the product of the
    // scales, 1 * 3 * 0.5.
    EXPECT_NEAR(m.determinant(), 1.5f, 1e-4f);
    EXPECT_NEAR(Matrix4x4::Scale(Vector3(2, 3, 4)).determinant(), 24.0f, 1e-5f);
    // A scale of 0 flattens one axis and cannot be undone. The inverse must then be the zero
    // matrix, not infinities.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero());
    Matrix4x4 t = m.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), m(c, r));
}

TEST(MatrixTest, PerspectiveMapsNearAndFarToTheClipEnds) {
    // fov 60, aspect 1.5: f = 1 / tan 30.
    Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    // The horizontal factor is the vertical one divided by the aspect: 1.7321 / 1.5 = 1.1547.
    EXPECT_NEAR(p(0, 0), 1.1547005383792517, 1e-5);
    EXPECT_NEAR(p(1, 1), 1.7320508075688774, 1e-5);
    EXPECT_NEAR(p(2, 2), -1.000600180054016, 1e-5);
    EXPECT_NEAR(p(2, 3), -0.6001800540162049, 1e-5);
    // This entry sets w to -z, and MultiplyPoint divides by w. At z = -0.3 the depth row gives
    // 0.30018 - 0.60018 = -0.3, and dividing by 0.3 lands on -1.
    EXPECT_EQ(p(3, 2), -1.0f);
    EXPECT_EQ(p(3, 3), 0.0f);
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -0.3f)).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 0, -1000)).z, 1.0f, 1e-4f);
    // The top edge of the view at depth 10 is 10 tan 30 up.
    EXPECT_NEAR(p.MultiplyPoint(Vector3(0, 10 * 0.57735027f, -10)).y, 1.0f, 1e-4f);

    // No perspective divide is needed here, so the box corners map straight to the clip corners,
    // with depth still measured along -z.
    Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.1f, 100);
    EXPECT_TRUE(Near3(o.MultiplyPoint(Vector3(2, 1, -100)), Vector3(1, 1, 1)));
    EXPECT_TRUE(Near3(o.MultiplyPoint(Vector3(-2, -1, -0.1f)), Vector3(-1, -1, -1)));
}

// The result is a local-to-world pose, not a view matrix: one unit along local forward lands one
// unit closer to the target, at z 4.
TEST(MatrixTest, LookAtPlacesAnObjectFacingItsTarget) {
    Matrix4x4 m = Matrix4x4::LookAt(Vector3(1, 2, 3), Vector3(1, 2, 13), Vector3::up());
    EXPECT_TRUE(Near3(m.MultiplyPoint(Vector3(0, 0, 1)), Vector3(1, 2, 4)));
    Matrix4x4 side = Matrix4x4::LookAt(Vector3::zero(), Vector3(5, 0, 0), Vector3::up());
    EXPECT_TRUE(Near3(side.MultiplyVector(Vector3::forward()), Vector3::right()));
    EXPECT_TRUE(Near3(side.MultiplyVector(Vector3::up()), Vector3::up()));
}

}  // namespace
}  // namespace engine
