// Triangle meshes for colliders read from content files: read as the render meshes read them,
// and a broken file is refused with its line.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/PhysicsMesh.h"

using engine::PhysicsMesh;

TEST(PhysicsMeshTest, ReadsFacesMirroredLikeRenderMeshes) {
    PhysicsMesh m;
    std::string error;
    ASSERT_TRUE(m.ParseObj("# a quad\nv 1 0 0\nv 1 0 1\nv 2 0 1\nv 2 0 0\nvn 0 1 0\nf 1//1 2//1 3//1 4//1\n", error)) << error;
    ASSERT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.vertices[0].x, -1.0f);  // right-handed file, left-handed world
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 2, 1, 0, 3, 2}));
    ASSERT_TRUE(m.ParseObj("v 0 0 0\nv 1 0 0\nv 0 0 1\nf -3 -2 -1\n", error)) << error;
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 2, 1}));
}

TEST(PhysicsMeshTest, BrokenFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"v 0 0\n", "line 1: a vertex needs three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: face index out of range"},
        {"v 0 0 0\nf 0 1 1\n", "line 2: face index out of range"},
        {"v 0 0 0\nf a b c\n", "line 2: bad face index"},
    };
    for (const auto& c : cases) {
        PhysicsMesh m;
        std::string error;
        EXPECT_FALSE(m.ParseObj(c.text, error)) << c.text;
        EXPECT_EQ(error, c.why) << c.text;
    }
    EXPECT_EQ(PhysicsMesh::LoadFromContent("maps/NoSuchMesh"), nullptr);
}
