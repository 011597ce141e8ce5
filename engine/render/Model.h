#pragma once
// A model file (glTF 2.0: content/<path>.glb or .gltf) read into our types: meshes with one
// sub-mesh per primitive and the vertices in the order the file stores them, materials, the
// node tree, skins (bones and bind poses) and animation clips. Files are right-handed; our
// world is left-handed, so x is mirrored (and faces turned back) on the way in.
//
//   GameObject* hero = engine::Resources::LoadPrefab("Characters/Hero");   // the node tree
//   auto walk = engine::Resources::Load<engine::AnimationClip>("Characters/Hero#Walk");
//   auto side = engine::Resources::Load<engine::Mesh>("Tire#Side");
//
// As a prefab the model is a tree: a root named after the file, holding the scene's nodes;
// nodes with a mesh get a MeshFilter and MeshRenderer, skinned ones a SkinnedMeshRenderer
// whose bones are the joint nodes. A file that cannot be read (malformed, truncated, an index
// out of range, more than kMaxBones joints in a skin) logs one error naming the file and the
// reason and gives the placeholder: one magenta box.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Resources.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

class GameObject;

struct ModelNode {
    std::string name;
    int parent = -1;
    std::vector<int> children;
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    int mesh = -1;
    int skin = -1;
};

struct ModelMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<int> materials;  // per sub-mesh: index into Model::materials, -1 the default
};

struct ModelSkin {
    std::string name;
    std::vector<int> joints;  // node indices; the mesh's bindposes follow this order
    int skeleton = -1;        // the root joint node when the file names one
};

class Model : public Asset {
public:
    // Bones a skin may have: the GPU skinning keeps every bone matrix in the vertex stage's
    // uniforms, and GLSL ES 3.0 guarantees 256 vectors there (three a bone).
    static constexpr int kMaxBones = 64;

    std::vector<ModelNode> nodes;
    std::vector<int> roots;  // nodes of the scene shown
    std::vector<ModelMesh> meshes;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::shared_ptr<Texture2D>> textures;
    std::vector<ModelSkin> skins;
    std::vector<std::shared_ptr<AnimationClip>> clips;
    bool isPlaceholder = false;

    // Reads glTF bytes (.glb when `binary`). Files the model names (buffers, images) are read
    // from content/<baseDir>/ only. False with `error` set when the file cannot be used.
    bool ReadGltf(std::span<const std::uint8_t> bytes, bool binary, const std::string& baseDir,
                  std::string& error);

    // The transform path of a node from the model's root ("Armature/Hips"), as clips name it.
    std::string NodePath(int node) const;
    std::shared_ptr<Mesh> FindMesh(const std::string& meshOrNodeName) const;
    std::shared_ptr<AnimationClip> FindClip(const std::string& clipName) const;

    // A template tree in the hidden scene (Resources::LoadPrefab keeps it).
    GameObject* BuildPrefab() const;

    // content/<path>.glb or .gltf; missing reads as null, broken gives the placeholder.
    static std::shared_ptr<Model> LoadFromContent(const std::string& path);
    static std::shared_ptr<Model> Placeholder(const std::string& path);
    // Whether content/ holds the model file of a path ("Cars/Rim" or "Tire#Side").
    static bool Exists(const std::string& path);
    // The mesh a mesh resource path names (see Mesh::LoadFromContent).
    static std::shared_ptr<Mesh> LoadMesh(const std::string& path);
};

namespace detail {
bool RegisterModelLoader();
inline const bool modelLoaderRegistered = RegisterModelLoader();
}  // namespace detail

}  // namespace engine
