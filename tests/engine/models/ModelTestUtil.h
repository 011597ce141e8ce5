#pragma once
// Small models the tests write themselves with ModelWriter.
#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelWriter.h"

// A strip 2 m tall and 0.2 m wide along +y in five rows of two vertices, on two bones: "Root"
// at the origin moves the rows below 1 m, "Tip" at 1 m the rows above; the middle row is half
// and half.
inline std::shared_ptr<engine::Mesh> TwoBoneStrip() {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "Strip";
    for (int row = 0; row < 5; ++row) {
        float y = row * 0.5f;
        for (float x : {-0.1f, 0.1f}) {
            m->vertices.push_back({x, y, 0.0f});
            engine::BoneWeight w;
            if (y < 1.0f)
                w = {{0, 0, 0, 0}, {1, 0, 0, 0}};
            else if (y > 1.0f)
                w = {{1, 0, 0, 0}, {1, 0, 0, 0}};
            else
                w = {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}};
            m->boneWeights.push_back(w);
        }
    }
    std::vector<std::uint32_t> tris;
    for (std::uint32_t r = 0; r < 4; ++r) {
        std::uint32_t a = r * 2;
        tris.insert(tris.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    m->SetTriangles(tris, 0);
    m->RecalculateNormals();
    m->bindposes = {engine::Matrix4x4::identity(), engine::Matrix4x4::Translate({0, -1, 0})};
    return m;
}

// The strip as a model: "Strip" (the skinned mesh) beside "Root" -> "Tip", and a clip "Bend"
// that turns "Tip" 90 degrees about z over one second.
inline void WriteStripModel(engine::ModelWriter& w) {
    auto mesh = TwoBoneStrip();
    int meshIndex = w.AddMesh(*mesh);
    int root = w.AddNode("Root");
    int tip = w.AddNode("Tip", root, {0, 1, 0});
    int skin = w.AddSkin({root, tip}, mesh->bindposes, "StripSkin");
    w.AddNode("Strip", -1, {}, engine::Quaternion::identity(), engine::Vector3::one(), meshIndex, skin);
    engine::AnimationClip bend;
    bend.name = "Bend";
    bend.AddTrack("Root/Tip", engine::TrackProperty::Rotation, {0.0f, 1.0f},
                  {engine::ToVector4(engine::Quaternion::identity()),
                   engine::ToVector4(engine::Quaternion::Euler(0, 0, 90))});
    w.AddClip(bend);
}
