/*
 * Bakes a scene's navigation meshes and keeps them in one binary file. BakeScene picks the agent
 * types, collects the geometry once, builds a mesh per type in memory, writes them together and
 * then has the world reload the scene's meshes. The file is a head of three 32-bit words (magic,
 * version, mesh count) followed by the serialized meshes back to back. No lengths are stored
 * between them, so ReadFile relies on the byte count each Deserialize reports.
 */
#include "engine/nav/NavMeshBaker.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshWorld.h"

namespace engine {

namespace {
constexpr uint32_t kFileMagic = 0x4E415646u;  // "NAVF"
constexpr uint32_t kFileVersion = 1;
constexpr uint32_t kMaxMeshes = 64;
// 2 GiB, checked before the whole file is read into memory.
constexpr uintmax_t kMaxFileBytes = 1ull << 31;

// Returns false so a bool function can report and leave in one statement; a null error drops the
// text.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}
}  // namespace

std::string NavMeshBaker::SceneMeshPath(std::string_view sceneName) {
    std::string rel = "scenes/" + std::string(sceneName) + ".navmesh";
    // The empty name needs its own test, as it would otherwise give "scenes/.navmesh".
    if (sceneName.empty() || !Resources::IsSafePath(rel)) return {};
    return rel;
}

bool NavMeshBaker::WriteFile(const std::filesystem::path& file,
                             const std::vector<std::shared_ptr<NavMeshData>>& meshes, std::string* error) {
    if (meshes.size() > kMaxMeshes) return Fail(error, "too many meshes for one file");
    std::vector<uint8_t> bytes(12);
    const uint32_t head[3] = {kFileMagic, kFileVersion, static_cast<uint32_t>(meshes.size())};
    // Copied in the machine's own byte order, which ReadFile expects in turn.
    std::memcpy(bytes.data(), head, sizeof(head));
    for (const auto& m : meshes) {
        if (!m) return Fail(error, "null mesh");
        auto b = m->Serialize();
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    std::error_code ec;
    // The result is not looked at: if the folder is missing, opening the temporary file below
    // fails and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written beside and renamed over, so a reader never sees half a file.
    auto tmp = file;
    tmp += ".tmp";
    {
        // The enclosing block closes the stream before the rename touches the file.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Fail(error, "cannot write " + tmp.string());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return Fail(error, "cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // Removes the leftover temporary file; the old file, if there was one, is still in place.
        std::filesystem::remove(tmp, ec);
        return Fail(error, "cannot replace " + file.string());
    }
    return true;
}

std::vector<std::shared_ptr<NavMeshData>> NavMeshBaker::ReadFile(const std::filesystem::path& file,
                                                                 std::string* error) {
    if (error) error->clear();
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // A missing file also ends here, through ec.
    if (ec || size > kMaxFileBytes) {
        Fail(error, "cannot read navigation mesh file");
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t head[3];
    if (bytes.size() < sizeof(head)) {
        Fail(error, "truncated navigation mesh file");
        return {};
    }
    std::memcpy(head, bytes.data(), sizeof(head));
    // The count is bounded before the loop uses it, with the same limit WriteFile keeps to.
    if (head[0] != kFileMagic || head[1] != kFileVersion || head[2] > kMaxMeshes) {
        Fail(error, "not a navigation mesh file of this version");
        return {};
    }
    std::vector<std::shared_ptr<NavMeshData>> out;
    size_t at = sizeof(head);
    // With meshes of 1000 and 500 bytes, at runs 12, 1012, 1512. One unreadable mesh discards the
    // whole file, so callers never get a partial list.
    for (uint32_t i = 0; i < head[2]; ++i) {
        size_t used = 0;
        std::string why;
        auto m = NavMeshData::Deserialize(bytes.data() + at, bytes.size() - at, &used, &why);
        if (!m) {
            Fail(error, why);
            return {};
        }
        m->name = m->settings.name;
        // Only the file name is kept, without its folder.
        m->path = file.filename().string();
        at += used;
        out.push_back(std::move(m));
    }
    return out;
}

bool NavMeshBaker::BakeScene(Scene scene, const NavMeshBakeOptions& options, std::string* error) {
    if (!scene.IsValid()) return Fail(error, "no such scene");
    std::string rel = SceneMeshPath(scene.name());
    if (rel.empty()) return Fail(error, "scene name \"" + scene.name() + "\" is not a plain resource name");

    std::vector<NavMeshBuildSettings> types;
    if (options.agentTypes.empty()) {
        for (int i = 0; i < NavMesh::GetSettingsCount(); ++i) types.push_back(NavMesh::GetSettingsByIndex(i));
    } else {
        for (const auto& name : options.agentTypes) {
            int id = NavMesh::GetAgentTypeIDByName(name);
            // One unknown name stops the bake before any geometry is collected.
            if (id == NavMesh::kNoAgentType) return Fail(error, "no agent type named \"" + name + "\"");
            types.push_back(NavMesh::GetSettingsByID(id));
        }
    }
    std::vector<NavMeshBuildSource> sources;
    NavMeshBuilder::CollectSources(scene, options.layerMask, sources);
    if (sources.empty()) return Fail(error, "scene \"" + scene.name() + "\" has no navigation geometry");

    std::vector<std::shared_ptr<NavMeshData>> meshes;
    // All meshes are finished before anything is written, so a type that fails to build leaves the
    // existing file as it was.
    for (const auto& t : types) {
        std::string why;
        auto m = NavMeshBuilder::BuildNavMeshData(t, sources, &why);
        if (!m) return Fail(error, why);
        meshes.push_back(std::move(m));
    }
    // Beside the scene file, wherever it was found (content/ or the generated content).
    std::filesystem::path out = Resources::contentRoot() / rel;
    if (auto sceneFile = Resources::Find("scenes/" + scene.name() + ".json"))
        out = sceneFile->parent_path() / std::filesystem::path(rel).filename();
    if (!WriteFile(out, meshes, error)) return false;
    Log::Info("NavMeshBaker: wrote " + rel + " (" + std::to_string(meshes.size()) + " agent types)");
    // Reached only once the new file is in place, so a failed write leaves the meshes in use
    // alone.
    NavMeshWorld::Get().ReloadScene(scene.handle);
    return true;
}

bool NavMeshBaker::BakeScene(std::string_view sceneName, const NavMeshBakeOptions& options,
                             std::string* error) {
    // Single mode replaces the scenes that are loaded, so work that is not saved in them should
    // not be pending.
    if (!SceneManager::LoadScene(sceneName, LoadSceneMode::Single))
        return Fail(error, "no scene named \"" + std::string(sceneName) + "\"");
    return BakeScene(SceneManager::GetSceneByName(sceneName), options, error);
}

}  // namespace engine
