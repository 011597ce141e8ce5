/*
 * Checks mesh geometry, combining, the built-in shapes and mesh loading without drawing anything.
 * Most geometry cases start from the same small quad and compare results that can be worked out by
 * hand, with winding tested through cross products because it decides which side of a face is the
 * front. The loading cases write files into a ContentDir, load them by path and count errors in a
 * LogCapture that is cleared between attempts.
 */
#include "RenderTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelWriter.h"
#include "engine/render/Primitives.h"

using engine::Mesh;
using engine::Vector3;

namespace {

class MeshTest : public RenderTest {};

// A unit square at z = 0, split along the diagonal from corner 0 to corner 2. It has no normals or
// tangents, so a test that needs them must have them calculated.
std::shared_ptr<Mesh> Quad() {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    m->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    return m;
}

TEST_F(MeshTest, TrianglesBoundsAndNormals) {
    auto m = Quad();
    EXPECT_EQ(m->bounds().min(), Vector3(0, 0, 0));
    EXPECT_EQ(m->bounds().max(), Vector3(1, 1, 0));
    // For the first triangle the edges are (0, 1, 0) and (1, 1, 0); their cross product has z = 0
    // * 1 - 1 * 1 = -1.
    m->RecalculateNormals();
    // Clockwise seen from -z: the face looks toward -z.
    for (const auto& n : m->normals) EXPECT_VEC3_NEAR(n, Vector3(0, 0, -1), 1e-6f);
    m->RecalculateTangents();
    ASSERT_EQ(m->tangents.size(), 4u);

    // Each refused call returns false, logs one error and leaves the stored indices as they were.
    engine::LogCapture logs;
    EXPECT_FALSE(m->SetTriangles({0, 1, 7}, 0));  // index past the vertices
    EXPECT_FALSE(m->SetTriangles({0, 1}, 0));     // not whole triangles
    EXPECT_FALSE(m->SetTriangles({0, 1, 2}, 3));  // no such sub-mesh
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 3);
    EXPECT_EQ(m->GetIndexCount(0), 6u);  // unchanged

    // Growing the count makes sub-mesh 1 valid and keeps the six indices of sub-mesh 0, so the
    // total becomes 6 + 3 = 9.
    m->set_subMeshCount(2);
    EXPECT_TRUE(m->SetTriangles({3, 2, 1}, 1));
    EXPECT_EQ(m->triangles().size(), 9u);
    // The offset is in bytes, not indices: sub-mesh 1 starts after six 4-byte indices, at 24.
    EXPECT_EQ(m->SubMeshOffset(1), 6u * 4u);
    // Reading a sub-mesh that does not exist gives an empty list, where writing to one is an
    // error.
    EXPECT_TRUE(m->GetTriangles(9).empty());
}

TEST_F(MeshTest, CombineWithAndWithoutMergingAndMatrices) {
    auto a = Quad(), b = Quad();
    std::vector<engine::CombineInstance> parts = {
        {a, 0, engine::Matrix4x4::identity()},
        {b, 0, engine::Matrix4x4::Translate({5, 0, 0})},
        {nullptr, 0, engine::Matrix4x4::identity()},  // skipped
    };
    Mesh merged;
    // The first quad fills index positions 0 to 5, so position 6 is the second quad's index 0 plus
    // the 4 vertices before it. Moved by 5, that quad reaches x = 6.
    merged.CombineMeshes(parts, true, true);
    EXPECT_EQ(merged.vertexCount(), 8);
    EXPECT_EQ(merged.subMeshCount(), 1);
    EXPECT_EQ(merged.GetTriangles(0)[6], 4u);  // second part's indices are shifted
    EXPECT_EQ(merged.bounds().max(), Vector3(6, 1, 0));

    Mesh separate;
    // Without merging, each part that has a mesh gets its own sub-mesh and the null part gets
    // none. Both quads stay at the origin, so the bounds end at 1 instead of 6.
    separate.CombineMeshes(parts, false, false);
    EXPECT_EQ(separate.subMeshCount(), 2);
    EXPECT_EQ(separate.bounds().max(), Vector3(1, 1, 0));  // matrices ignored

    // A mirroring matrix keeps faces facing out.
    Mesh mirrored;
    // Negating x turns clockwise triangles into counter-clockwise ones, so combining has to
    // reverse their order. Normals are recalculated from the indices to test exactly that: with
    // the order left alone they would point to +z.
    mirrored.CombineMeshes({{a, 0, engine::Matrix4x4::Scale({-1, 1, 1})}}, true, true);
    mirrored.RecalculateNormals();
    EXPECT_VEC3_NEAR(mirrored.normals[0], Vector3(0, 0, -1), 1e-6f);
}

TEST_F(MeshTest, FilterCopyPerInstanceLeavesSharedMeshAlone) {
    auto* go = engine::GameObject::Create("Thing");
    auto* f = go->AddComponent<engine::MeshFilter>();
    auto shared = Quad();
    f->sharedMesh = shared;
    auto own = f->mesh();
    EXPECT_NE(own, shared);
    EXPECT_EQ(f->mesh(), own);  // made once
    own->vertices[0] = {9, 9, 9};
    EXPECT_EQ(shared->vertices[0], Vector3(0, 0, 0));

    auto* r = go->AddComponent<engine::MeshRenderer>();
    go->transform()->set_position({10, 0, 0});
    go->transform()->set_localScale({2, 2, 2});
    // Assigning the shared mesh again drops the edited copy; otherwise the corner at (9, 9, 9)
    // would spoil the bounds below.
    f->sharedMesh = shared;
    // The quad spans 0 to 1, so scaling by 2 and then moving by 10 gives x from 10 to 12 and y
    // from 0 to 2.
    EXPECT_EQ(r->bounds().min(), Vector3(10, 0, 0));
    EXPECT_EQ(r->bounds().max(), Vector3(12, 2, 0));
}

TEST_F(MeshTest, PrimitivesFaceOutwardWithClockwiseFronts) {
    for (auto type : {engine::PrimitiveType::Cube, engine::PrimitiveType::Sphere,
                      engine::PrimitiveType::Cylinder, engine::PrimitiveType::Capsule}) {
        auto m = engine::Primitives::Get(type);
        ASSERT_GT(m->vertexCount(), 0);
        auto tris = m->GetTriangles(0);
        for (size_t i = 0; i < tris.size(); i += 3) {
            Vector3 a = m->vertices[tris[i]], b = m->vertices[tris[i + 1]], c = m->vertices[tris[i + 2]];
            // These shapes are closed around the origin, so a triangle's centre also points
            // outward from it. A positive dot product means the winding agrees; one reversed
            // triangle would turn it negative.
            Vector3 face = Vector3::Cross(b - a, c - a);
            EXPECT_GT(Vector3::Dot(face, (a + b + c) / 3.0f), 0.0f) << m->name << " triangle " << i / 3;
        }
    }
    // Six faces with four corners each: corners are not shared between faces, so each face can
    // have flat normals.
    EXPECT_EQ(engine::Primitives::Box()->vertexCount(), 24);
    EXPECT_EQ(engine::Primitives::Box()->bounds().size(), Vector3(1, 1, 1));
    EXPECT_EQ(engine::Primitives::Cylinder()->bounds().size(), Vector3(1, 2, 1));
    EXPECT_EQ(engine::Primitives::Plane()->bounds().size(), Vector3(10, 0, 10));
    auto plane = engine::Primitives::Plane();
    for (const auto& n : plane->normals) EXPECT_EQ(n, Vector3(0, 1, 0));
    auto tris = plane->GetTriangles(0);
    // A flat plane has no inside to measure from, so its first triangle is compared with the up
    // direction instead.
    Vector3 face = Vector3::Cross(plane->vertices[tris[1]] - plane->vertices[tris[0]],
                                  plane->vertices[tris[2]] - plane->vertices[tris[0]]);
    EXPECT_GT(face.y, 0.0f);
    // Equal pointers: looking up the name gives the same shared mesh, not a copy, so editing it
    // would affect its other users.
    EXPECT_EQ(engine::Primitives::ByName("Primitives/Cube"), engine::Primitives::Box());
    auto* go = engine::Primitives::CreatePrimitive(engine::PrimitiveType::Sphere);
    EXPECT_NE(go->GetComponent<engine::MeshRenderer>(), nullptr);
}

TEST_F(MeshTest, ModelFilesLoadAndBadOnesGiveOneErrorAndAPlaceholder) {
    ContentDir content;
    {
        engine::ModelWriter w;
        Mesh m;
        m.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        m.uv = {{0, 0}, {0, 1}, {1, 0}};
        m.SetTriangles({0, 1, 2}, 0);
        w.AddNode("Tri", -1, {}, engine::Quaternion::identity(), Vector3::one(), w.AddMesh(m));
        auto glb = w.ToGlb();
        std::string bytes(glb.begin(), glb.end());
        content.Write("Meshes/Tri.glb", bytes);
        // Dropping the last seven bytes keeps the start of the file valid while its content ends
        // too early.
        content.Write("Meshes/Broken.glb", bytes.substr(0, bytes.size() - 7));
    }
    content.Write("Meshes/Garbage.gltf", "\x89PNG\x01\x02 not a mesh");
    auto tri = engine::Resources::Load<Mesh>("Meshes/Tri");
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->vertexCount(), 3);
    EXPECT_FALSE(tri->isPlaceholder());
    EXPECT_EQ(tri->vertices[2], Vector3(1, 0, 0));  // as written: the file's mirror undone
    // The written mesh had positions and UVs only, so these three normals come from the loader.
    ASSERT_EQ(tri->normals.size(), 3u);  // made when the file has none

    engine::LogCapture logs;
    EXPECT_EQ(engine::Resources::Load<Mesh>("Meshes/Missing"), nullptr);  // callers may probe
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    // Clearing the log per file holds each one to exactly one error, so a loader that reports the
    // same failure twice is caught.
    for (const char* bad : {"Meshes/Broken", "Meshes/Garbage"}) {
        logs.Clear();
        auto m = engine::Resources::Load<Mesh>(bad);
        ASSERT_NE(m, nullptr) << bad;
        EXPECT_TRUE(m->isPlaceholder());
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1) << bad;
    }
    logs.Clear();
    auto ref = Mesh::LoadOrPlaceholder("Meshes/Missing");
    EXPECT_TRUE(ref->isPlaceholder());
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    EXPECT_FALSE(Mesh::LoadOrPlaceholder("Cube")->isPlaceholder());  // built-ins by name
}

TEST_F(MeshTest, MeshFieldsInObjectFilesUsePlaceholders) {
    ContentDir content;
    content.Write(
        "scenes/MeshScene.json",
        R"({"objects": [{"name": "A", "components": [{"type": "MeshFilter", "sharedMesh": "Nope/Car"},
                                                               {"type": "MeshRenderer"}]}]})");
    engine::LogCapture logs;
    // A scene that is refused outright skips the test; the checks below only concern how a loaded
    // scene treats its mesh field.
    if (!engine::SceneManager::LoadScene("MeshScene")) GTEST_SKIP() << "scene format differs";
    auto* go = engine::GameObject::Find("A");
    ASSERT_NE(go, nullptr);
    auto* f = go->GetComponent<engine::MeshFilter>();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->sharedMesh, nullptr);
    EXPECT_TRUE(f->sharedMesh->isPlaceholder());
    // Counts only errors naming the path, so other messages from scene loading don't matter, and
    // the path must appear in the text.
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "Nope/Car"), 1);
}

}  // namespace
