/*
 * Answers nearest-point and path queries with Detour over the meshes held by NavMeshWorld, and
 * edits the area and agent type tables kept there. Public queries pass through SampleImpl or
 * PathImpl, which check the input, walk the matching instances and merge the results of SampleOn
 * or PathOn. Mesh handles, area names, costs and agent types are reached through
 * NavMeshWorld::Get(), so callers share one set of them. Path queries also share static buffers
 * and must not overlap.
 */
#include "engine/nav/NavMesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshWorld.h"

namespace engine {

namespace {

constexpr int kMaxPathPolys = 2048;

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool SampleOn(NavMeshInstance* inst, Vector3 p, float maxDistance, int areaMask, NavMeshHit& best) {
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float center[3] = {p.x, p.y, p.z};
    // Detour takes these as half sizes of a box, whose corners reach further than maxDistance. A
    // point offset by (1.5, 1.5, 0) is inside the box for a maxDistance of 2 but 2.12 away, so the
    // length is tested again below.
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // Detour can report success and still find no polygon, which it shows by a ref of 0.
    if (dtStatusFailed(inst->query->findNearestPoly(center, ext, &filter, &ref, nearest)) || !ref)
        return false;
    Vector3 q(nearest[0], nearest[1], nearest[2]);
    float d = Vector3::Distance(p, q);
    // best carries over between meshes. A later mesh has to be strictly nearer, so on a tie the
    // earlier one stays.
    if (d > maxDistance || (best.hit && d >= best.distance)) return false;
    unsigned char area = 0;
    inst->mesh->getPolyArea(ref, &area);
    best.position = q;
    best.normal = Vector3::up();
    best.distance = d;
    best.mask = NavMesh::AreaMaskOf(area);
    best.hit = true;
    return true;
}

// A path on one mesh; status Invalid when the ends are not both on it.
NavMeshPathStatus PathOn(NavMeshInstance* inst, Vector3 source, Vector3 target, int areaMask,
                         std::vector<Vector3>& corners) {
    dtQueryFilter filter;
    NavMeshWorld::Get().MakeFilter(areaMask, filter);
    const float s[3] = {source.x, source.y, source.z};
    const float t[3] = {target.x, target.y, target.z};
    // 0 is Detour's no-polygon value, and the test after both lookups reads the refs rather than
    // the returned status.
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    inst->query->findNearestPoly(s, inst->endExtents, &filter, &startRef, startPos);
    inst->query->findNearestPoly(t, inst->endExtents, &filter, &endRef, endPos);
    if (!startRef || !endRef) return NavMeshPathStatus::PathInvalid;
    // Scratch buffers: queries run on the main thread only.
    static dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    dtStatus st =
        inst->query->findPath(startRef, endRef, startPos, endPos, &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return NavMeshPathStatus::PathInvalid;
    // The last polygon is compared too, since a corridor cut off at kMaxPathPolys also stops short
    // of the end.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != endRef;
    static float straight[kMaxPathPolys * 3];
    int nstraight = 0;
    st = inst->query->findStraightPath(startPos, endPos, polys, npolys, straight, nullptr, nullptr,
                                       &nstraight, kMaxPathPolys);
    if (dtStatusFailed(st) || nstraight == 0) return NavMeshPathStatus::PathInvalid;
    corners.clear();
    for (int i = 0; i < nstraight; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

// hit is reset before the checks, so it holds no old result when false is returned. A null
// agentType puts no limit on the agent type.
bool SampleImpl(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask, const int* agentType) {
    hit = NavMeshHit{};
    // Only the low 16 bits name areas: -1 passes as 65535, while a mask of 1 << 16 leaves nothing
    // to search.
    if (!Finite(p) || !std::isfinite(maxDistance) || maxDistance <= 0.0f || (areaMask & 0xffff) == 0)
        return false;
    NavMeshHit best;
    for (auto* inst : NavMeshWorld::Get().Instances(agentType))
        SampleOn(inst, p, maxDistance, areaMask, best);
    if (!best.hit) return false;
    hit = best;
    return true;
}

// Instances are tried in order and the first complete path ends the search, even if a later mesh
// has a shorter one. The first partial path is kept aside and used only when no mesh gives a
// complete one.
bool PathImpl(Vector3 source, Vector3 target, int areaMask, const int* agentType, NavMeshPath& path) {
    path.ClearCorners();
    if (!Finite(source) || !Finite(target) || (areaMask & 0xffff) == 0) return false;
    std::vector<Vector3> partial;
    for (auto* inst : NavMeshWorld::Get().Instances(agentType)) {
        std::vector<Vector3> corners;
        auto status = PathOn(inst, source, target, areaMask, corners);
        if (status == NavMeshPathStatus::PathComplete) {
            path.Set(std::move(corners), status);
            return true;
        }
        if (status == NavMeshPathStatus::PathPartial && partial.empty()) partial = std::move(corners);
    }
    if (partial.empty()) return false;
    path.Set(std::move(partial), NavMeshPathStatus::PathPartial);
    return true;
}

bool ValidArea(int index) {
    return index >= 0 && index < NavMesh::kMaxAreas;
}

}  // namespace

// ---- instances ----

bool NavMeshDataInstance::valid() const {
    // The id is looked up in the world each time, so the answer follows what is loaded now rather
    // than what the handle remembers.
    return id != 0 && NavMeshWorld::Get().Find(id) != nullptr;
}

void NavMeshDataInstance::Remove() {
    // The handle is passed by value, so the id has to be cleared here; a second Remove() then does
    // nothing.
    NavMesh::RemoveNavMeshData(*this);
    id = 0;
}

NavMeshDataInstance NavMesh::AddNavMeshData(std::shared_ptr<NavMeshData> data) {
    return NavMeshDataInstance{NavMeshWorld::Get().Add(std::move(data), 0)};
}

void NavMesh::RemoveNavMeshData(NavMeshDataInstance instance) {
    if (instance.id) NavMeshWorld::Get().Remove(instance.id);
}

void NavMesh::RemoveAllNavMeshData() {
    NavMeshWorld::Get().RemoveAll();
}

std::vector<std::shared_ptr<NavMeshData>> NavMesh::LoadedNavMeshData() {
    std::vector<std::shared_ptr<NavMeshData>> out;
    for (auto* inst : NavMeshWorld::Get().Instances(nullptr)) out.push_back(inst->data);
    return out;
}

// ---- queries ----

bool NavMesh::SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask) {
    return SampleImpl(p, hit, maxDistance, areaMask, nullptr);
}

bool NavMesh::SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, NavMeshQueryFilter filter) {
    // The pointer refers to this call's own copy of filter and is good only until the call
    // returns.
    return SampleImpl(p, hit, maxDistance, filter.areaMask, &filter.agentTypeID);
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
    return PathImpl(source, target, areaMask, nullptr, path);
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshQueryFilter filter, NavMeshPath& path) {
    return PathImpl(source, target, filter.areaMask, &filter.agentTypeID, path);
}

// ---- areas ----

int NavMesh::GetAreaFromName(std::string_view name) {
    if (name.empty()) return -1;
    auto& a = NavMeshWorld::Get().areas();
    for (int i = 0; i < kMaxAreas; ++i)
        if (a[i].name == name) return i;
    return -1;
}

int NavMesh::GetAreaMask(std::string_view name) {
    // An unknown name gives -1, AreaMaskOf turns that into 0, and the queries reject a mask of 0.
    return AreaMaskOf(GetAreaFromName(name));
}

int NavMesh::AreaMaskOf(int areaIndex) {
    return ValidArea(areaIndex) ? (1 << areaIndex) : 0;
}

std::string NavMesh::GetAreaName(int areaIndex) {
    return ValidArea(areaIndex) ? NavMeshWorld::Get().areas()[areaIndex].name : std::string();
}

void NavMesh::SetAreaName(int areaIndex, std::string name) {
    if (!ValidArea(areaIndex)) {
        Log::Error("NavMesh: area index " + std::to_string(areaIndex) + " is out of range");
        return;
    }
    NavMeshWorld::Get().areas()[areaIndex].name = std::move(name);
}

float NavMesh::GetAreaCost(int areaIndex) {
    return ValidArea(areaIndex) ? NavMeshWorld::Get().areas()[areaIndex].cost : 0.0f;
}

// NaN is not less than 1, so the isfinite test is what stops it. A rejected call logs an error and
// leaves the old cost.
void NavMesh::SetAreaCost(int areaIndex, float cost) {
    // Path search needs costs of at least 1 per metre to stay admissible.
    if (!ValidArea(areaIndex) || !std::isfinite(cost) || cost < 1.0f) {
        Log::Error("NavMesh: area cost must be at least 1 for a valid area");
        return;
    }
    NavMeshWorld::Get().areas()[areaIndex].cost = cost;
}

// ---- agent types ----

int NavMesh::GetSettingsCount() {
    return static_cast<int>(NavMeshWorld::Get().agentTypes().size());
}

NavMeshBuildSettings NavMesh::GetSettingsByIndex(int index) {
    auto& t = NavMeshWorld::Get().agentTypes();
    if (index < 0 || index >= static_cast<int>(t.size())) {
        NavMeshBuildSettings none;
        none.agentTypeID = kNoAgentType;
        none.name.clear();
        return none;
    }
    return t[index];
}

NavMeshBuildSettings NavMesh::GetSettingsByID(int agentTypeID) {
    for (const auto& s : NavMeshWorld::Get().agentTypes())
        if (s.agentTypeID == agentTypeID) return s;
    NavMeshBuildSettings none;
    none.agentTypeID = kNoAgentType;
    none.name.clear();
    return none;
}

std::string NavMesh::GetSettingsNameFromID(int agentTypeID) {
    return GetSettingsByID(agentTypeID).name;
}

int NavMesh::GetAgentTypeIDByName(std::string_view name) {
    for (const auto& s : NavMeshWorld::Get().agentTypes())
        if (s.name == name) return s.agentTypeID;
    return kNoAgentType;
}

NavMeshBuildSettings NavMesh::CreateSettings(std::string name) {
    auto& t = NavMeshWorld::Get().agentTypes();
    // Ids grow from 1; content may use any other value except the reserved "none".
    int id = 1;
    // Ends one above the highest positive id: 0, 1, 5 and -3 give 6. The maximum int is skipped
    // because adding 1 would overflow.
    for (const auto& s : t)
        if (s.agentTypeID >= id && s.agentTypeID < std::numeric_limits<int>::max()) id = s.agentTypeID + 1;
    NavMeshBuildSettings s;
    s.agentTypeID = id;
    s.name = std::move(name);
    t.push_back(s);
    // The caller gets a copy; changes to it reach the table only through SetSettings.
    return s;
}

bool NavMesh::SetSettings(const NavMeshBuildSettings& settings) {
    if (settings.agentTypeID == kNoAgentType) return false;
    auto& t = NavMeshWorld::Get().agentTypes();
    for (auto& s : t)
        if (s.agentTypeID == settings.agentTypeID) {
            s = settings;
            return true;
        }
    t.push_back(settings);
    return true;
}

void NavMesh::RemoveSettings(int agentTypeID) {
    auto& t = NavMeshWorld::Get().agentTypes();
    // remove_if gathers the survivors at the front and erase cuts the rest, so every entry with
    // the id goes and an unknown id changes nothing.
    t.erase(std::remove_if(t.begin(), t.end(), [&](const auto& s) { return s.agentTypeID == agentTypeID; }),
            t.end());
}

void NavMesh::Reset() {
    NavMeshWorld::Get().Reset();
}

}  // namespace engine
