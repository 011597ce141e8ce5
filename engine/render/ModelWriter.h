#pragma once
// Writes glTF 2.0 models (.glb or .gltf) from our types, for the programs that generate
// content and for tests: meshes (one primitive a sub-mesh, sharing one vertex list, so the
// vertex order is kept), materials, a node tree, skins and clips. Values are given in our
// left-handed space and mirrored into the file's right-handed one, so Model reads back
// exactly what was written.
//
//   engine::ModelWriter w;
//   int mat = w.AddMaterial(*paint);
//   int mesh = w.AddMesh(*tyreMesh, {mat});
//   int root = w.AddNode("Tire");
//   w.AddNode("Side", root, {}, engine::Quaternion::identity(), engine::Vector3::one(), mesh);
//   w.Save("content/Tire.glb");
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class ModelWriter {
public:
    ModelWriter();
    ~ModelWriter();
    ModelWriter(const ModelWriter&) = delete;
    ModelWriter& operator=(const ModelWriter&) = delete;

    // Base colour, "_Metallic", "_Glossiness" (roughness = 1 - glossiness), "_EmissionColor",
    // the main texture (as PNG) and the name. Returns the material's index.
    int AddMaterial(const Material& material);
    // `materials`: one index a sub-mesh (-1 or missing: none). Returns the mesh's index.
    int AddMesh(const Mesh& mesh, const std::vector<int>& materials = {});
    // Returns the node's index; `parent` -1 makes a root of the scene.
    int AddNode(const std::string& name, int parent = -1, Vector3 position = Vector3::zero(),
                Quaternion rotation = Quaternion::identity(), Vector3 scale = Vector3::one(), int mesh = -1,
                int skin = -1);
    // Joints are node indices; bind poses as in Mesh::bindposes (one a joint).
    int AddSkin(const std::vector<int>& joints, const std::vector<Matrix4x4>& bindposes,
                const std::string& name = "");
    // Tracks name nodes by path from the root ("Armature/Hips") or by node name.
    int AddClip(const AnimationClip& clip);

    std::vector<std::uint8_t> ToGlb() const;
    std::string ToGltf() const;  // buffers embedded
    // .glb or .gltf by the extension; false (with one error log) when it cannot be written.
    bool Save(const std::filesystem::path& file) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
