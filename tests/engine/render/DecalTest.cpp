// Mesh decals without a window: what the cut keeps, its order, its limits.
#include <cmath>

#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

using engine::DecalProjector;
using engine::DecalRoot;
using engine::GameObject;
using engine::Vector3;

namespace {

// A unit cube with every face split into n x n cells (two triangles each).
std::shared_ptr<engine::Mesh> GridCube(int n) {
    auto m = std::make_shared<engine::Mesh>();
    std::vector<std::uint32_t> tris;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& nrm : normals) {
        // u must not be parallel to the normal, or the cross product below would be zero and the
        // face would collapse. The y faces take x, the others y.
        Vector3 u = std::fabs(nrm.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 v = Vector3::Cross(nrm, u);
        // Each face gets its own (n + 1) * (n + 1) vertices, because those on shared edges need a
        // different normal per face. For n = 4 that is 25 a face, 150 in all.
        auto start = static_cast<std::uint32_t>(m->vertices.size());
        for (int r = 0; r <= n; ++r)
            for (int c = 0; c <= n; ++c) {
                // Runs from -0.5 to 0.5 across the face; with n = 4, column 1 lies at -0.25. n
                // must be at least 1, as 0 would divide zero by zero.
                float s = static_cast<float>(c) / static_cast<float>(n) - 0.5f;
                float t = static_cast<float>(r) / static_cast<float>(n) - 0.5f;
                m->vertices.push_back(nrm * 0.5f + u * s + v * t);
                m->normals.push_back(nrm);
            }
        // Row by row within the face: with n = 4, column 1 of row 2 is start + 11.
        auto at = [&](int c, int r) { return start + static_cast<std::uint32_t>(r * (n + 1) + c); };
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                // The cell's corners in order around it, cut along the diagonal from q[0] to q[2]
                // into two triangles.
                std::uint32_t q[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
                for (auto [a, b, d] : {std::array{q[0], q[1], q[2]}, std::array{q[0], q[2], q[3]}}) {
                    // Outward winding: Cross(b - a, d - a) along the face normal.
                    Vector3 cr =
                        Vector3::Cross(m->vertices[b] - m->vertices[a], m->vertices[d] - m->vertices[a]);
                    if (Vector3::Dot(cr, nrm) < 0) std::swap(b, d);
                    tris.insert(tris.end(), {a, b, d});
                }
            }
    }
    m->SetTriangles(tris, 0);
    return m;
}

// Plain handles to objects the engine owns; copying a Scene copies the pointers. Body and decals
// both hang under the car, so moving the car moves them together.
struct Scene {
    GameObject* car;
    GameObject* body;
    DecalRoot* root;
    DecalProjector* MakeProjector(const std::string& name, Vector3 center, Vector3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(root->transform(), false);
        auto* p = go->AddComponent<DecalProjector>();
        // Straight down onto the top face; the box starts above the cube and reaches into it.
        go->transform()->set_rotation(DecalProjector::RotationFrom(Vector3::down(), Vector3::forward()));
        // The box hangs from the object along its local y, which points down here. A size.y of 0.4
        // around a centre at 0.5 therefore runs from 0.7 down to 0.3, through the top face at 0.5.
        go->transform()->set_position(center + Vector3(0, size.y * 0.5f, 0));
        // The scale is the size of the box in world units, since the parents are unscaled.
        go->transform()->set_localScale(size);
        return p;
    }
};

// The default of 4 makes cells 0.25 wide, which the triangle counts in the tests depend on.
Scene MakeScene(int cells = 4) {
    Scene s;
    s.car = GameObject::Create("Car");
    s.body = GameObject::Create("Body");
    s.body->transform()->SetParent(s.car->transform(), false);
    s.body->AddComponent<engine::MeshFilter>()->sharedMesh = GridCube(cells);
    s.body->AddComponent<engine::MeshRenderer>();
    GameObject* decals = GameObject::Create("Decals");
    decals->transform()->SetParent(s.car->transform(), false);
    s.root = decals->AddComponent<DecalRoot>();
    // Names the object whose mesh the projectors cut; the decals sit beside the body, not under
    // it.
    s.root->targets.push_back(s.body);
    return s;
}

using DecalTest = RenderTest;

TEST_F(DecalTest, CutsExactlyTheFacingTrianglesInsideTheBox) {
    // A 4 x 4 grid per face: cells are 0.25 wide. Boxes on cell lines keep whole cells.
    struct Case {
        const char* what;
        Vector3 center, size;
        int triangles;
    } cases[] = {
        {"2 x 2 cells in the middle of the top", {0, 0.5f, 0}, {0.5f, 0.4f, 0.5f}, 8},
        {"one cell in a corner", {0.375f, 0.5f, 0.375f}, {0.25f, 0.4f, 0.25f}, 2},
        {"the whole top, sides and bottom not taken", {0, 0.5f, 0}, {1.5f, 3.0f, 1.5f}, 32},
        {"a box above the cube reaches nothing", {0, 1.2f, 0}, {1, 0.4f, 1}, 0},
    };
    // Two triangles a cell. A 0.5 box covers 2 x 2 cells, so 8; the corner box spans 0.25 to 0.5
    // and holds one cell, so 2; the full top is 16 cells, so 32. That third box encloses the whole
    // cube, so it is the facing test that drops the sides and bottom.
    for (const Case& c : cases) {
        // Every case starts from an empty engine, so scenes of earlier rows do not linger.
        engine::PlayerLoop::ResetAll();
        Scene s = MakeScene();
        DecalProjector* p = s.MakeProjector("Logo", c.center, c.size);
        // Also true for the box that reaches nothing: an empty cut is a valid result, not a
        // refusal.
        ASSERT_TRUE(s.root->UpdateProjector(p)) << c.what;
        EXPECT_EQ(s.root->decalMesh().TriangleCount(), c.triangles) << c.what;
        // The render mesh has to be rebuilt along with the decal mesh, at three indices a
        // triangle.
        EXPECT_EQ(s.root->renderMesh()->GetIndexCount(0), static_cast<std::uint32_t>(c.triangles * 3))
            << c.what;
    }
}

TEST_F(DecalTest, ClippedVerticesStayInTheBoxWithUvInTheAtlasCell) {
    Scene s = MakeScene();
    // Two atlas cells. Index 1 is the upper right quarter, so every uv must fall between 0.5 and 1
    // on both axes.
    s.root->uvRects = {engine::Rect(0, 0, 0.5f, 0.5f), engine::Rect(0.5f, 0.5f, 0.5f, 0.5f)};
    // Off the cell lines, so every edge cell is clipped.
    DecalProjector* p = s.MakeProjector("Stripe", {0.05f, 0.5f, -0.1f}, {0.6f, 0.4f, 0.3f});
    p->uvRectIndex = 1;
    p->vertexColor = engine::Color(1, 0, 0, 1);
    ASSERT_TRUE(s.root->UpdateProjector(p));
    const auto& verts = s.root->decalMesh().VerticesOf(s.root->decalMesh().activeProjector().get());
    // Without this the loop would pass on an empty cut and check nothing.
    ASSERT_FALSE(verts.empty());
    for (const auto& v : verts) {
        EXPECT_NEAR(v.position.y, 0.5f + 0.004f, 1e-4f);  // on the top face, lifted along its normal
        // Half of the 0.6 width on either side of 0.05: x stays within -0.25 and 0.35, and z
        // likewise within -0.25 and 0.05. Cut vertices lie on these limits, hence the small
        // tolerance.
        EXPECT_GE(v.position.x, 0.05f - 0.3f - 1e-4f);
        EXPECT_LE(v.position.x, 0.05f + 0.3f + 1e-4f);
        EXPECT_GE(v.position.z, -0.1f - 0.15f - 1e-4f);
        EXPECT_LE(v.position.z, -0.1f + 0.15f + 1e-4f);
        EXPECT_GE(v.uv.x, 0.5f - 1e-5f);
        EXPECT_LE(v.uv.x, 1.0f + 1e-5f);
        EXPECT_GE(v.uv.y, 0.5f - 1e-5f);
        EXPECT_LE(v.uv.y, 1.0f + 1e-5f);
        EXPECT_EQ(v.color, engine::Color(1, 0, 0, 1));
    }
}

TEST_F(DecalTest, FollowsAMoveATurnAndAScaleButNotTheCarDrivingAway) {
    Scene s = MakeScene();
    DecalProjector* p = s.MakeProjector("Logo", {0, 0.5f, 0}, {0.5f, 0.4f, 0.5f});
    ASSERT_TRUE(s.root->UpdateProjector(p));
    // Average of the render mesh's vertices, read in the mesh's own space, so it shows where the
    // decal sits on the car and not where the car is. An empty mesh skips the division by zero.
    auto centre = [&] {
        Vector3 c;
        const auto& v = s.root->renderMesh()->vertices;
        for (const Vector3& x : v) c += x;
        return v.empty() ? c : c / static_cast<float>(v.size());
    };
    EXPECT_VEC3_NEAR(centre(), Vector3(0, 0.504f, 0), 1e-4f);
    // The version changes when the mesh is rebuilt, so an equal number after a frame proves that
    // no cut was made.
    const auto version = s.root->renderMesh()->version();

    // Projector and body move as one, so their relative pose, and with it the cut, stays the same.
    s.car->transform()->set_position({30, 0, -5});
    engine::PlayerLoop::Frame(1.0f / 60.0f);
    EXPECT_EQ(s.root->renderMesh()->version(), version) << "the car moved, the decal did not move on it";

    // Shifted in local space, because the car is no longer at the origin. One cell to the right
    // covers x from 0 to 0.5, still 2 x 2 whole cells, so the count stays 8.
    p->transform()->set_localPosition(p->transform()->localPosition() + Vector3(0.25f, 0, 0));
    engine::PlayerLoop::Frame(1.0f / 60.0f);
    EXPECT_VEC3_NEAR(centre(), Vector3(0.25f, 0.504f, 0), 1e-4f);
    EXPECT_EQ(s.root->decalMesh().TriangleCount(), 8);

    // Now x runs from -0.25 to 0.75 but the face ends at 0.5. Three columns by two rows remain: 6
    // cells, 12 triangles.
    p->transform()->set_localScale({1.0f, 0.4f, 0.5f});  // now 4 cells wide, half of it off the face
    engine::PlayerLoop::Frame(1.0f / 60.0f);
    EXPECT_EQ(s.root->decalMesh().TriangleCount(), 12);
}

TEST_F(DecalTest, UpdatingAProjectorDrawsItLastAndRemovingKeepsTheOthersInOrder) {
    Scene s = MakeScene();
    DecalProjector* p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = s.MakeProjector("D" + std::to_string(i), {0, 0.5f, 0}, {0.5f, 0.4f, 0.5f});
        // Off, so the order below is changed by the explicit calls alone.
        p[i]->followTransform = false;
    }
    // Projector names in drawing order, joined into one string to compare.
    auto order = [&] {
        std::string o;
        for (const auto& pj : s.root->decalMesh().projectors()) o += pj->name;
        return o;
    };
    for (auto* x : p) s.root->UpdateProjector(x);
    EXPECT_EQ(order(), "D0D1D2");
    // An update takes the projector out of the list and appends it again, so it draws on top, and
    // the rest close up in their old order.
    s.root->UpdateProjector(p[0]);
    EXPECT_EQ(order(), "D1D2D0");
    s.root->RemoveProjector(p[2]);
    EXPECT_EQ(order(), "D1D0");
    // Two projectors left, each with 8 triangles of 3 indices: the removed one's geometry is gone
    // from the render mesh too.
    EXPECT_EQ(s.root->renderMesh()->GetIndexCount(0), 2u * 8u * 3u);
    s.root->RemoveProjector(p[2]);  // never added (any more): only rebuilds
    EXPECT_EQ(order(), "D1D0");
}

TEST_F(DecalTest, RefusesAnAtlasCellOutsideTheAtlasAndKeepsToItsBudget) {
    // 16 cells a side gives the top 16 * 16 * 2 = 512 triangles, well over the budget used below.
    Scene s = MakeScene(16);
    s.root->uvRects = {engine::Rect(0, 0, 1, 1)};
    DecalProjector* p = s.MakeProjector("Remote", {0, 0.5f, 0}, {1.5f, 1, 1.5f});
    engine::LogCapture logs;
    // Below the range, one past its end and far past it; with a single cell, 0 is the sole valid
    // index. A refusal logs one warning and adds no projector.
    for (int cell : {-1, 1, 99}) {
        p->uvRectIndex = cell;
        EXPECT_FALSE(s.root->UpdateProjector(p)) << cell;
    }
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Warning, "atlas cell"), 3);
    EXPECT_EQ(s.root->decalMesh().projectorCount(), 0);

    p->uvRectIndex = 0;
    // Going over budget is no failure: the cut stops at exactly this many triangles, the update
    // still returns true, and one warning tells of it.
    p->maxTriangles = 100;  // the top alone has 512
    EXPECT_TRUE(s.root->UpdateProjector(p));
    EXPECT_EQ(s.root->decalMesh().TriangleCount(), 100);
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Warning, "budget of 100 triangles"), 1);
}

TEST_F(DecalTest, ProjectorRotationFromADirectionAndAnUpVector) {
    struct Case {
        Vector3 direction, up;
    } cases[] = {
        {{0, -1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}}, {{0.3f, -0.8f, 0.2f}, {0, 1, 0}},
        {{0, -1, 0}, {0, 1, 0}},  // up along the direction: any height will do
        {{0, 0, 0}, {0, 1, 0}},   // no direction: identity, not NaN
    };
    for (const Case& c : cases) {
        engine::Quaternion q = DecalProjector::RotationFrom(c.direction, c.up);
        // The rotation turns local y into the projecting direction and local z into the height of
        // the picture.
        Vector3 y = q * Vector3::up(), z = q * Vector3::forward();
        ASSERT_TRUE(std::isfinite(y.x) && std::isfinite(z.x));
        // Without a direction there is nothing to normalize, so y must simply stay up and the
        // checks below are skipped.
        if (c.direction.sqrMagnitude() == 0.0f) {
            EXPECT_VEC3_NEAR(y, Vector3::up(), 1e-5f);
            continue;
        }
        EXPECT_VEC3_NEAR(y, c.direction.normalized(), 1e-4f);
        EXPECT_NEAR(Vector3::Dot(y, z), 0.0f, 1e-4f);
        // The up vector need not be perpendicular to the direction; the part of it that is becomes
        // z. When up runs along the direction that part is zero, so no particular z can be
        // demanded and the check is left out.
        Vector3 h = Vector3::ProjectOnPlane(c.up, c.direction.normalized());
        if (h.magnitude() > 1e-3f) EXPECT_VEC3_NEAR(z, h.normalized(), 1e-4f);
    }
}

TEST_F(DecalTest, ShaderDetailLevelsAndTheTransparentAliases) {
    auto decal = engine::Shader::Find("Decal");
    EXPECT_EQ(decal->effectiveLOD(), engine::Shader::kFullLOD);
    // The lowest limit wins: with 150 here, a global 100 gives 100, while a global 300 leaves 150.
    decal->maximumLOD = 150;
    EXPECT_EQ(decal->effectiveLOD(), 150);
    engine::Shader::globalMaximumLOD = 100;
    EXPECT_EQ(decal->effectiveLOD(), 100);
    engine::Shader::globalMaximumLOD = 300;
    EXPECT_EQ(decal->effectiveLOD(), 150);
    // Lifts the shader's own limit as well as the global one, as the full level is back although
    // 150 was set on the shader.
    engine::Shader::ResetLOD();
    EXPECT_EQ(decal->effectiveLOD(), engine::Shader::kFullLOD);

    for (const char* name :
         {"Legacy Shaders/Transparent/Diffuse", "Transparent/Diffuse", "Lit/Transparent"}) {
        // All three names must lead to a lit, transparent shader; the plain diffuse one below
        // shows that the legacy prefix alone does not make it so.
        auto s = engine::Shader::Find(name);
        EXPECT_TRUE(s->transparent()) << name;
        EXPECT_TRUE(s->lit()) << name;
        EXPECT_EQ(s->renderQueue(), 3000) << name;
    }
    EXPECT_FALSE(engine::Shader::Find("Legacy Shaders/Diffuse")->transparent());
}

}  // namespace
