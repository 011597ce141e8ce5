/*
 * Turns a model path into a Model, and a Model into a tree of game objects. LoadFromContent finds
 * the file, has ReadGltf fill the lists of nodes, meshes, materials, skins and clips, and then
 * stamps names and paths on the result. The lists refer to each other by index, negative for none,
 * and BuildPrefab follows those indices to create objects and renderers. LoadMesh and the clip
 * loader go through Resources::Load<Model> and then pick out the part named after '#'.
 */
#include "engine/render/Model.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

namespace {

// "Cars/Rim#Part" -> ("Cars/Rim", "Part").
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    // Only the first '#' splits, so "A#B#C" gives "A" and "B#C". Without one the part is empty,
    // which the mesh and clip lookups take to mean the first entry.
    auto hash = path.find('#');
    if (hash == std::string::npos) return {path, ""};
    return {path.substr(0, hash), path.substr(hash + 1)};
}

// The file of a model path and whether it is binary.
std::optional<std::pair<std::string, bool>> ModelFile(const std::string& path) {
    if (!Resources::IsSafePath(path)) return std::nullopt;
    // The binary file wins when both exist.
    if (Resources::Find(path + ".glb")) return std::make_pair(path + ".glb", true);
    if (Resources::Find(path + ".gltf")) return std::make_pair(path + ".gltf", false);
    return std::nullopt;
}

std::string LastSegment(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string Model::NodePath(int node) const {
    std::string path;
    // Climbs from the node to its root, putting each name in front, so parent links must not form
    // a loop. An index out of range gives an empty path.
    for (int at = node; at >= 0 && at < static_cast<int>(nodes.size());
         at = nodes[static_cast<size_t>(at)].parent)
        path = nodes[static_cast<size_t>(at)].name + (path.empty() ? "" : "/" + path);
    return path;
}

// Mesh names are tried before node names and the first match wins, so a node that shares its name
// with another mesh cannot be reached by it.
std::shared_ptr<Mesh> Model::FindMesh(const std::string& name) const {
    if (name.empty()) return meshes.empty() ? nullptr : meshes.front().mesh;
    for (const auto& m : meshes)
        if (m.mesh->name == name) return m.mesh;
    for (const auto& n : nodes)
        if (n.name == name && n.mesh >= 0) return meshes[static_cast<size_t>(n.mesh)].mesh;
    return nullptr;
}

std::shared_ptr<AnimationClip> Model::FindClip(const std::string& clipName) const {
    for (const auto& c : clips)
        if (c->name == clipName) return c;
    return nullptr;
}

// Built like a loaded model, with one node that is a root and draws mesh 0, so BuildPrefab and
// FindMesh need no special case for it.
std::shared_ptr<Model> Model::Placeholder(const std::string& path) {
    auto m = std::make_shared<Model>();
    m->path = path;
    m->name = LastSegment(path);
    m->isPlaceholder = true;
    ModelMesh mm;
    mm.mesh = Mesh::Placeholder(path);
    mm.materials = {-1};
    m->meshes.push_back(std::move(mm));
    ModelNode n;
    n.name = "placeholder";
    n.mesh = 0;
    m->nodes.push_back(n);
    m->roots = {0};
    return m;
}

std::shared_ptr<Model> Model::LoadFromContent(const std::string& path) {
    auto file = ModelFile(path);
    if (!file) return nullptr;
    auto bytes = Resources::ReadText(file->first);
    if (!bytes) return nullptr;
    auto m = std::make_shared<Model>();
    auto slash = path.find_last_of('/');
    std::string baseDir = slash == std::string::npos ? "" : path.substr(0, slash);
    std::string error;
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    // A failed read may leave m half filled, so it is dropped and a fresh placeholder returned.
    // Null is kept for files that are missing or could not be loaded as bytes.
    if (!m->ReadGltf(span, file->second, baseDir, error)) {
        Log::Error("[Model] cannot read \"" + file->first + "\": " + error + "; drawing a placeholder");
        return Placeholder(path);
    }
    m->path = path;
    m->name = LastSegment(path);
    for (size_t i = 0; i < m->meshes.size(); ++i) {
        auto& mesh = m->meshes[i].mesh;
        // A mesh that already has a path keeps it; otherwise mesh "Tread" of "Cars/Rim" becomes
        // "Cars/Rim#Tread".
        if (mesh->path.empty()) mesh->path = path + "#" + mesh->name;
    }
    for (auto& c : m->clips) c->path = path + "#" + c->name;
    return m;
}

bool Model::Exists(const std::string& path) {
    return ModelFile(SplitPath(path).first).has_value();
}

std::shared_ptr<Mesh> Model::LoadMesh(const std::string& path) {
    auto [file, part] = SplitPath(path);
    auto model = Resources::Load<Model>(file);
    if (!model) return nullptr;
    // Tested before the part lookup, so a broken file gives its box for any part name without a
    // second error from here.
    if (model->isPlaceholder) return model->meshes.front().mesh;
    if (auto m = model->FindMesh(part)) return m;
    Log::Error("[Model] \"" + file + "\" has no mesh \"" + part + "\"; drawing a placeholder");
    return Mesh::Placeholder(path);
}

GameObject* Model::BuildPrefab() const {
    auto& rt = Runtime::Get();
    GameObject* root = rt.NewObject(name.empty() ? std::string("Model") : name, kHiddenScene);
    // Indexed like nodes. Entries stay null for nodes that cannot be reached from the roots.
    std::vector<GameObject*> objects(nodes.size(), nullptr);
    // Parents before children: walk from the roots.
    std::vector<std::pair<int, GameObject*>> stack;
    // Pushed in reverse because the stack pops from the back: roots {0, 3} go in as 3, 0 and come
    // out as 0, 3. Children are treated the same way, which keeps the file's order among siblings.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, root);
    while (!stack.empty()) {
        auto [index, parent] = stack.back();
        stack.pop_back();
        const ModelNode& n = nodes[static_cast<size_t>(index)];
        GameObject* go = rt.NewObject(n.name, kHiddenScene);
        go->transform()->SetParent(parent->transform(), false);
        go->transform()->SetLocalPositionAndRotation(n.position, n.rotation);
        go->transform()->set_localScale(n.scale);
        objects[static_cast<size_t>(index)] = go;
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.emplace_back(*c, go);
    }
    // A second pass, because a skin may name joints that come later in the list; every object has
    // to exist before bones are linked.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const ModelNode& n = nodes[i];
        GameObject* go = objects[i];
        if (!go || n.mesh < 0) continue;
        const ModelMesh& mm = meshes[static_cast<size_t>(n.mesh)];
        std::vector<std::shared_ptr<Material>> mats;
        for (int mi : mm.materials)
            mats.push_back(mi >= 0 ? materials[static_cast<size_t>(mi)] : Material::DefaultMaterial());
        if (n.skin >= 0) {
            auto* smr = go->AddComponent<SkinnedMeshRenderer>();
            smr->sharedMesh = mm.mesh;
            smr->sharedMaterials = mats;
            const ModelSkin& skin = skins[static_cast<size_t>(n.skin)];
            // A joint without an object still takes a slot, since bones and the mesh's bind poses
            // are matched by position.
            for (int j : skin.joints)
                smr->bones.push_back(
                    objects[static_cast<size_t>(j)] ? objects[static_cast<size_t>(j)]->transform() : nullptr);
            // The first joint stands in when no skeleton is named, so such a skin needs at least
            // one joint.
            int rootJoint = skin.skeleton >= 0 ? skin.skeleton : skin.joints.front();
            if (objects[static_cast<size_t>(rootJoint)])
                smr->rootBone = objects[static_cast<size_t>(rootJoint)]->transform();
            smr->RecalculateBoneBounds();
        } else {
            go->AddComponent<MeshFilter>()->sharedMesh = mm.mesh;
            go->AddComponent<MeshRenderer>()->sharedMaterials = mats;
        }
    }
    return root;
}

bool detail::RegisterModelLoader() {
    // The static local runs the registration once, however often the function is called.
    static const bool done = [] {
        Resources::RegisterLoader<Model>(&Model::LoadFromContent);
        Resources::RegisterLoader<AnimationClip>(
            [](const std::string& path) -> std::shared_ptr<AnimationClip> {
                auto [file, part] = SplitPath(path);
                auto model = Resources::Load<Model>(file);
                if (!model) return nullptr;
                if (part.empty()) return model->clips.empty() ? nullptr : model->clips.front();
                return model->FindClip(part);
            });
        // The path is used whole here, with no split at '#', and null is returned when no model
        // file matches it.
        Resources::RegisterPrefabSource([](const std::string& path) -> GameObject* {
            if (!ModelFile(path)) return nullptr;
            auto model = Resources::Load<Model>(path);
            return model ? model->BuildPrefab() : nullptr;
        });
        return true;
    }();
    return done;
}

}  // namespace engine
