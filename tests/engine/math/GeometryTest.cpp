/*
 * Checks planes, boxes and view frustums on shapes simple enough to work out by hand. The later
 * tests build on the earlier ideas: a camera matrix is split into six planes, and boxes are then
 * tested against those planes. Signed distance ties it together, since a plane's positive side is
 * the one its normal points to, and the inside of a frustum is the positive side of all six.
 * Several tests change one plane or box step by step, so their lines depend on the order they run
 * in.
 */
#include <gtest/gtest.h>

#include "MathTestUtil.h"
#include "engine/math/Bounds.h"
#include "engine/math/GeometryUtility.h"
#include "engine/math/Plane.h"
#include "engine/math/Ray.h"

namespace engine {
namespace {

TEST(GeometryTest, PlaneDistancesSidesAndRaycasts) {
    // Built from a normal and a point. The normal is brought to unit length and distance =
    // -dot(normal, point) = -2, so a signed distance is dot(normal, p) + distance, as in 5 - 2 = 3
    // for the point at height 5.
    Plane p(Vector3(0, 5, 0), Vector3(0, 2, 0));
    EXPECT_TRUE(Near3(p.normal, Vector3::up()));
    EXPECT_FLOAT_EQ(p.distance, -2.0f);
    EXPECT_FLOAT_EQ(p.GetDistanceToPoint(Vector3(7, 5, 1)), 3.0f);
    EXPECT_TRUE(p.GetSide(Vector3(0, 3, 0)));
    EXPECT_FALSE(p.GetSide(Vector3(0, 1, 0)));
    EXPECT_TRUE(p.SameSide(Vector3(0, 3, 0), Vector3(9, 4, 9)));
    EXPECT_TRUE(Near3(p.ClosestPointOnPlane(Vector3(4, 9, -1)), Vector3(4, 2, -1)));

    // The hit distance is in world units even though the direction has length 2: from height 10
    // down to 2 is 8, not 4. A plane behind the origin returns false but still writes the negative
    // distance, and a parallel ray writes 0, so callers must check the return value before using
    // the distance.
    float enter = -1;
    EXPECT_TRUE(p.Raycast(Ray(Vector3(0, 10, 0), Vector3(0, -2, 0)), enter));
    EXPECT_FLOAT_EQ(enter, 8.0f);
    EXPECT_FALSE(p.Raycast(Ray(Vector3(0, 10, 0), Vector3::up()), enter));
    EXPECT_FLOAT_EQ(enter, -8.0f);
    EXPECT_FALSE(p.Raycast(Ray(Vector3(0, 10, 0), Vector3::right()), enter));
    EXPECT_EQ(enter, 0.0f);

    // Three points: Cross(b - a, c - a) = Cross(forward, right) = up.
    Plane q(Vector3::zero(), Vector3::forward(), Vector3::right());
    EXPECT_TRUE(Near3(q.normal, Vector3::up()));
    // Moves the plane along with the offset, from height 0 to height 1, so the distance term goes
    // from 0 to -1.
    q.Translate(Vector3(0, 1, 0));
    EXPECT_NEAR(q.GetDistanceToPoint(Vector3(0, 1, 0)), 0.0f, 1e-6f);
    EXPECT_TRUE(Near3(q.flipped().normal, Vector3::down()));
}

TEST(GeometryTest, BoundsShapeAndGrowth) {
    // Takes a centre and a full size, so the extents are half of the size.
    Bounds b(Vector3(1, 2, 3), Vector3(2, 4, 6));
    EXPECT_EQ(b.extents(), Vector3(1, 2, 3));
    EXPECT_EQ(b.min(), Vector3(0, 0, 0));
    EXPECT_EQ(b.max(), Vector3(2, 4, 6));
    b.Encapsulate(Vector3(-2, 1, 1));
    EXPECT_EQ(b.min(), Vector3(-2, 0, 0));
    EXPECT_EQ(b.max(), Vector3(2, 4, 6));
    // Expand adds to the full size, 1 on each side here: (4, 4, 6) becomes (6, 6, 8).
    b.Expand(2);
    EXPECT_EQ(b.size(), Vector3(6, 6, 8));
    b.Encapsulate(Bounds(Vector3(10, 0, 0), Vector3(2, 2, 2)));
    EXPECT_EQ(b.max().x, 11.0f);
    b.SetMinMax(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_EQ(b.center(), Vector3(0.5f, 0.5f, 0.5f));
    // Setting one corner keeps the opposite one and moves the centre, here from 0.5 to 0 on each
    // axis.
    b.set_min(Vector3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vector3(1, 1, 1));
    EXPECT_EQ(b.center(), Vector3::zero());
}

TEST(GeometryTest, BoundsQueries) {
    Bounds b(Vector3::zero(), Vector3(2, 2, 2));
    EXPECT_TRUE(b.Contains(Vector3(1, 1, 1)));  // faces count
    EXPECT_FALSE(b.Contains(Vector3(1.01f, 0, 0)));
    // The closest point clamps each axis separately, so a point inside the box comes back
    // unchanged.
    EXPECT_EQ(b.ClosestPoint(Vector3(5, 0.5f, -3)), Vector3(1, 0.5f, -1));
    EXPECT_EQ(b.ClosestPoint(Vector3(0.2f, 0.3f, 0.4f)), Vector3(0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(b.SqrDistance(Vector3(4, 0, 0)), 9.0f);
    EXPECT_TRUE(b.Intersects(Bounds(Vector3(2, 0, 0), Vector3(2, 2, 2))));  // touching
    EXPECT_FALSE(b.Intersects(Bounds(Vector3(2.1f, 0, 0), Vector3(2, 2, 2))));
    EXPECT_TRUE(b.Intersects(Bounds(Vector3::zero(), Vector3(0.1f, 0.1f, 0.1f))));

    // This box spans z 9 to 11, so a ray from the origin enters at 9. The same variable d is
    // reused, and a start inside must overwrite it with 0.
    Bounds far(Vector3(0, 0, 10), Vector3(2, 2, 2));
    float d = -1;
    EXPECT_TRUE(far.IntersectRay(Ray(Vector3::zero(), Vector3::forward()), d));
    EXPECT_FLOAT_EQ(d, 9.0f);
    EXPECT_TRUE(far.IntersectRay(Ray(Vector3(0, 0, 10), Vector3::right()), d));
    EXPECT_EQ(d, 0.0f);  // from inside
    EXPECT_FALSE(far.IntersectRay(Ray(Vector3::zero(), Vector3::back())));
    EXPECT_FALSE(far.IntersectRay(Ray(Vector3(3, 0, 0), Vector3::forward())));
    // Diagonal from (-10, 0, 0) along (1, 0, 1): x and z both enter their slabs 9 units along it.
    EXPECT_TRUE(far.IntersectRay(Ray(Vector3(-10, 0, 0), Vector3(1, 0, 1)), d));
    // Distance runs along the unit direction, so 9 units on both x and z make 9 * sqrt 2 = 12.73.
    EXPECT_NEAR(d, 9.0f * 1.41421356f, 1e-4f);
}

// A camera at the origin looking along +z: world-to-eye flips z for the projection.
Matrix4x4 CameraWorldToClip(float fov, float zNear, float zFar, Vector3 pos = Vector3::zero(),
                            Quaternion rot = Quaternion::identity()) {
    // The rightmost factor applies first: the inverse pose brings the world into camera space, and
    // only then is z negated, because Perspective expects the view along -z. Swapping the two
    // would flip world z before the camera is placed.
    Matrix4x4 view = Matrix4x4::Scale(Vector3(1, 1, -1)) * Matrix4x4::TRS(pos, rot, Vector3::one()).inverse();
    return Matrix4x4::Perspective(fov, 1.0f, zNear, zFar) * view;
}

TEST(GeometryTest, FrustumPlanesPointInward) {
    // fov 90, aspect 1: the side planes are at 45 degrees through the eye.
    auto planes = GeometryUtility::CalculateFrustumPlanes(CameraWorldToClip(90, 0.5f, 100));
    const float s = 0.70710678f;
    struct Expect {
        Vector3 normal;
        float distance;
    };
    // The index order is left, right, bottom, top, near, far. Side planes pass through the eye at
    // the origin, so their distance is 0. The near plane reads z - 0.5 and the far plane 100 - z,
    // both positive in between.
    const Expect expected[6] = {{{s, 0, s}, 0},  {{-s, 0, s}, 0},    {{0, s, s}, 0},
                                {{0, -s, s}, 0}, {{0, 0, 1}, -0.5f}, {{0, 0, -1}, 100}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Near3(planes[i].normal, expected[i].normal)) << "plane " << i;
        EXPECT_NEAR(planes[i].distance, expected[i].distance, 1e-3f) << "plane " << i;
    }
}

// A box is rejected when it lies wholly outside one plane. The box at x 7.5 starts at 6.5, while
// the view at its back face, depth 11, reaches only 11 tan 30 = 6.35. The 500-unit box has no
// corner inside the view, so testing corners for containment would wrongly drop it.
TEST(GeometryTest, BoxAgainstFrustum) {
    auto planes = GeometryUtility::CalculateFrustumPlanes(CameraWorldToClip(60, 0.3f, 100));
    struct Case {
        Vector3 center, size;
        bool visible;
    };
    // Half-width of the view at depth 10 is 10 tan 30 = 5.77.
    const Case cases[] = {
        {{0, 0, 10}, {1, 1, 1}, true},     {{0, 0, -10}, {1, 1, 1}, false},   // behind
        {{50, 0, 10}, {1, 1, 1}, false},   {{6.5f, 0, 10}, {2, 2, 2}, true},  // straddles the right edge
        {{7.5f, 0, 10}, {2, 2, 2}, false}, {{0, 0, 200}, {5, 5, 5}, false},   // beyond far
        {{0, 0, 99}, {4, 4, 4}, true},     {{0, 0, 0}, {1, 1, 1}, true},      // around the eye, crossing near
        {{0, -8, 10}, {2, 2, 2}, false},   {{0, 0, 50}, {500, 500, 500}, true},  // box enclosing the frustum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, Bounds(c.center, c.size)), c.visible)
            << "(" << c.center.x << ", " << c.center.y << ", " << c.center.z << ")";
    }
    // The same box seen by a camera turned to face it.
    auto turned = GeometryUtility::CalculateFrustumPlanes(
        CameraWorldToClip(60, 0.3f, 100, Vector3(0, 0, 10), Quaternion::Euler(0, 90, 0)));
    // The camera at z 10 with yaw 90 looks along +x, so this box is 20 units ahead. The next one
    // is 20 units to its left at depth 0.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(turned, Bounds(Vector3(20, 0, 10), Vector3::one())));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(turned, Bounds(Vector3(0, 0, 30), Vector3::one())));
}

}  // namespace
}  // namespace engine
