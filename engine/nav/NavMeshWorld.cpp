/*
 * Keeps the live navigation state in one global object: meshes as Detour mesh and query pairs
 * under integer ids, the area and agent type tables, and the registered agents. Scene meshes load
 * lazily: SyncScenes compares the loaded scenes with its records, adds meshes for new ones and
 * removes those of scenes that are gone. It runs before Instances answers and before agents step,
 * so a scene change shows up at the next use. The tables start from defaults, and project settings
 * are laid over them on first access. Reset returns everything to that starting state.
 */
#include "engine/nav/NavMeshWorld.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBaker.h"

namespace engine {

namespace {
// Search budget of one path query: enough for a few thousand polygons between the ends.
constexpr int kQueryNodes = 8192;
}  // namespace

// The query points into the mesh, so it goes first. Both calls accept null, which Add relies on
// when it drops a half-built instance.
NavMeshInstance::~NavMeshInstance() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

NavMeshWorld& NavMeshWorld::Get() {
    // Never destroyed: components torn down at exit may still unregister from it.
    static NavMeshWorld* world = new NavMeshWorld();
    return *world;
}

// The callbacks reach the world through Get() and must not run inside this constructor, where the
// static in Get() is still being initialised. Reset does not register them again.
NavMeshWorld::NavMeshWorld() {
    SetDefaults();
    // Agents move after every Update (which may have moved their objects) and before LateUpdate
    // (which may read where they went).
    PlayerLoop::AddSystem(LoopPhase::AfterUpdate, "nav.agents", [] { Get().StepAgents(Time::deltaTime()); });
    PlayerLoop::AddResetHook([] { Get().Reset(); });
}

// Project settings are not applied here; EnsureProjectSettings does that on the first use of
// either table.
void NavMeshWorld::SetDefaults() {
    for (auto& a : areas_) a = Area{};
    areas_[NavMesh::kWalkableArea].name = "Walkable";
    areas_[NavMesh::kNotWalkableArea].name = "Not Walkable";
    agentTypes_.assign(1, NavMeshBuildSettings{});
}

void NavMeshWorld::EnsureProjectSettings() {
    if (projectSettingsRead_) return;
    // Set before loading, so a project without the asset is not searched again on every access.
    // Reset clears it.
    projectSettingsRead_ = true;
    auto project = Resources::Load<NavMeshProjectSettings>("NavMeshProjectSettings");
    if (!project) return;
    for (const auto& a : project->areas) {
        if (a.index < 0 || a.index >= NavMesh::kMaxAreas) {
            Log::Error("NavMeshProjectSettings: area index " + std::to_string(a.index) + " is out of range");
            continue;
        }
        areas_[a.index] = Area{a.name, a.cost};
    }
    for (const auto& t : project->agentTypes) {
        if (t.agentTypeID == NavMesh::kNoAgentType) {
            Log::Error("NavMeshProjectSettings: agent type \"" + t.name + "\" uses the reserved id -1");
            continue;
        }
        // An entry with a known id replaces that type, the built-in default included; among
        // entries sharing an id the last one wins.
        auto it = std::find_if(agentTypes_.begin(), agentTypes_.end(),
                               [&](const NavMeshBuildSettings& s) { return s.agentTypeID == t.agentTypeID; });
        if (it != agentTypes_.end())
            *it = t;
        else
            agentTypes_.push_back(t);
    }
}

// Callers may edit the returned table. Project settings are applied before it is handed out, so
// they do not overwrite such edits until a Reset.
std::array<NavMeshWorld::Area, NavMesh::kMaxAreas>& NavMeshWorld::areas() {
    EnsureProjectSettings();
    return areas_;
}

std::vector<NavMeshBuildSettings>& NavMeshWorld::agentTypes() {
    EnsureProjectSettings();
    return agentTypes_;
}

// Returns the new id, or 0 after a refusal. Every early return destroys inst, which frees the
// mesh, the query and the tiles added so far.
int NavMeshWorld::Add(std::shared_ptr<NavMeshData> data, int sceneHandle) {
    if (!data || data->tileWorldSize <= 0.0f || data->tilesX <= 0 || data->tilesZ <= 0) {
        Log::Error("NavMesh: refused an empty navigation mesh");
        return 0;
    }
    // Finds the smallest power of two that covers the grid. Tile and polygon indices share 22
    // bits: a 10 by 10 grid needs 7 for tiles (128) and leaves 15 for polygons (32,768 per tile),
    // while 64 by 64 needs 12 and leaves 10 (1,024 per tile).
    int tileBits = 0;
    while ((1 << tileBits) < data->tilesX * data->tilesZ) ++tileBits;
    if (tileBits > 12) {
        Log::Error("NavMesh: navigation mesh \"" + data->name + "\" has too many tiles");
        return 0;
    }
    const int polyBits = 22 - tileBits;  // Detour keeps at least 10 bits of each 32-bit reference for salt
    auto inst = std::make_unique<NavMeshInstance>();
    inst->mesh = dtAllocNavMesh();
    inst->query = dtAllocNavMeshQuery();
    dtNavMeshParams params{};
    params.orig[0] = data->origin.x;
    params.orig[1] = data->origin.y;
    params.orig[2] = data->origin.z;
    params.tileWidth = data->tileWorldSize;
    params.tileHeight = data->tileWorldSize;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    if (!inst->mesh || !inst->query || dtStatusFailed(inst->mesh->init(&params))) {
        Log::Error("NavMesh: could not set up navigation mesh \"" + data->name + "\"");
        return 0;
    }
    for (const auto& tile : data->tiles) {
        dtMeshHeader header;
        // A blob too short for a header is skipped and the rest of the mesh still loads; the
        // failures below refuse the whole mesh.
        if (tile.data.size() < sizeof(header)) continue;
        std::memcpy(&header, tile.data.data(), sizeof(header));
        // Polygon indices beyond maxPolys would not fit their share of the reference bits.
        if (header.polyCount > params.maxPolys) {
            Log::Error("NavMesh: a tile of \"" + data->name + "\" has too many polygons");
            return 0;
        }
        // The mesh gets its own copy because Detour writes links into the tile memory and, with
        // DT_TILE_FREE_DATA, frees it later. The source data stays unchanged and can be added
        // again.
        auto* copy = static_cast<unsigned char*>(dtAlloc(tile.data.size(), DT_ALLOC_PERM));
        if (!copy) return 0;
        std::memcpy(copy, tile.data.data(), tile.data.size());
        if (dtStatusFailed(inst->mesh->addTile(copy, static_cast<int>(tile.data.size()), DT_TILE_FREE_DATA, 0,
                                               nullptr))) {
            // A failed addTile does not take ownership, so the copy is released here.
            dtFree(copy);
            Log::Error("NavMesh: a tile of \"" + data->name + "\" could not be added");
            return 0;
        }
    }
    if (dtStatusFailed(inst->query->init(inst->mesh, kQueryNodes))) {
        Log::Error("NavMesh: could not set up queries on \"" + data->name + "\"");
        return 0;
    }
    const auto& s = data->settings;
    // Scales with the agent but has a floor: radius 0.4 gives 0.8 and is raised to 1, radius 0.8
    // gives 1.6; height 1.8 gives 3.6 and is raised to 4, height 2.5 gives 5.
    inst->endExtents[0] = inst->endExtents[2] = std::max(2.0f * s.agentRadius, 1.0f);
    inst->endExtents[1] = std::max(2.0f * s.agentHeight, 4.0f);
    // Taken only after every step has succeeded, so a refused mesh uses up no id.
    inst->id = nextId_++;
    inst->sceneHandle = sceneHandle;
    inst->data = std::move(data);
    int id = inst->id;
    instances_[id] = std::move(inst);
    return id;
}

// Unknown ids are ignored. Pointers obtained from Find or Instances for this id dangle afterwards.
void NavMeshWorld::Remove(int id) {
    instances_.erase(id);
}

void NavMeshWorld::RemoveAll() {
    instances_.clear();
    // Scenes still loaded keep their record so their meshes are not read again.
    for (auto& [handle, ids] : sceneMeshes_) ids.clear();
}

NavMeshInstance* NavMeshWorld::Find(int id) {
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : it->second.get();
}

// A null agentTypeID selects every type. The pointers belong to the world and last until the
// instance is removed.
std::vector<NavMeshInstance*> NavMeshWorld::Instances(const int* agentTypeID) {
    SyncScenes();
    std::vector<NavMeshInstance*> out;
    for (auto& [id, inst] : instances_)
        if (!agentTypeID || inst->data->agentTypeID() == *agentTypeID) out.push_back(inst.get());
    return out;
}

void NavMeshWorld::SyncScenes() {
    std::set<int> present;
    const int n = SceneManager::sceneCount();
    for (int i = 0; i < n; ++i) {
        Scene scene = SceneManager::GetSceneAt(i);
        if (!scene.IsValid()) continue;
        present.insert(scene.handle);
        if (sceneMeshes_.count(scene.handle)) continue;
        // The record is made before anything can fail, so a scene with no mesh file or an
        // unreadable one is tried once instead of on every agent step.
        auto& ids = sceneMeshes_[scene.handle];
        std::string name = scene.name();
        std::string relative = NavMeshBaker::SceneMeshPath(name);
        if (relative.empty()) continue;
        auto file = Resources::Find(relative);
        if (!file) continue;
        std::string error;
        auto meshes = NavMeshBaker::ReadFile(*file, &error);
        if (!error.empty()) {
            Log::Error("NavMesh: " + relative + ": " + error);
            continue;
        }
        // A refused mesh returns 0 and is not recorded; the others in the file still load.
        for (auto& m : meshes)
            if (int id = Add(m, scene.handle)) ids.push_back(id);
    }
    for (auto it = sceneMeshes_.begin(); it != sceneMeshes_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // Some ids may have been removed already. That is harmless, because ids are not reused
        // before a Reset, which clears these records too.
        for (int id : it->second) Remove(id);
        it = sceneMeshes_.erase(it);
    }
}

// Erasing the record, not just its ids, is what makes the next SyncScenes read the file again.
void NavMeshWorld::ReloadScene(int sceneHandle) {
    auto it = sceneMeshes_.find(sceneHandle);
    if (it == sceneMeshes_.end()) return;
    for (int id : it->second) Remove(id);
    sceneMeshes_.erase(it);
}

// Detour polygon flags have 16 bits, so higher mask bits are dropped: 0x10005 becomes 0x0005 and
// -1 becomes 0xffff. Costs are copied in, so a later change to an area affects only filters made
// after it.
void NavMeshWorld::MakeFilter(int areaMask, dtQueryFilter& filter) {
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    filter.setExcludeFlags(0);
    auto& a = areas();
    for (int i = 0; i < NavMesh::kMaxAreas; ++i) filter.setAreaCost(i, a[i].cost);
}

// Adding an agent twice has no effect, so it is stepped once per frame.
void NavMeshWorld::Register(NavMeshAgent* agent) {
    if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}

void NavMeshWorld::Unregister(NavMeshAgent* agent) {
    agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
}

void NavMeshWorld::StepAgents(float dt) {
    if (agents_.empty()) return;
    SyncScenes();
    // A copy: an agent leaving the list mid-walk must not skip its neighbour.
    std::vector<Ref<NavMeshAgent>> agents(agents_.begin(), agents_.end());
    // An agent registered during the walk waits for the next call, while one that unregisters but
    // still exists is stepped this time.
    for (auto& a : agents)
        if (a) a->Step(dt);
}

// Ids start again at 1, so an id kept from before a reset may later name a different mesh. The
// instances and the scene records are cleared together, which lets scenes still loaded read their
// meshes again.
void NavMeshWorld::Reset() {
    agents_.clear();
    instances_.clear();
    sceneMeshes_.clear();
    nextId_ = 1;
    projectSettingsRead_ = false;
    SetDefaults();
}

}  // namespace engine
