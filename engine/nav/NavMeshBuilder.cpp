/*
 * Turns scene geometry into tiled Detour navigation data by way of Recast. CollectSources walks
 * game objects and lets the registered providers append triangles; BuildNavMeshData merges these
 * into one world-space soup, lays a grid of tiles over its bounds and runs the Recast stages on
 * each tile in turn. The provider table is shared by the whole process, so providers have to be
 * registered before sources are collected. Building itself uses only the settings and sources
 * passed in.
 */
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavPhysicsGeometry.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"

namespace engine {

namespace {

// 4096 is 2 to the 12th, which still leaves 10 bits, or 1024 polygons, for each tile.
constexpr int kMaxTiles = 4096;
// Detour's own limit per polygon; dtCreateNavMeshData refuses more.
constexpr int kVertsPerPoly = 6;

// Recast objects have to go back through Recast's own free functions. These deleters do that on
// every early return of BuildTile.
struct HeightfieldDel {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDel {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDel {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyDel {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDel {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The world-space triangle soup of every source, one Recast area id per triangle
// (0 = solid but not walkable, area index + 1 = walkable surface of that area).
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    std::vector<float> triBounds;  // min x, min z, max x, max z per triangle
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
};

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool MakeSoup(const NavMeshBuildSettings& s, const std::vector<NavMeshBuildSource>& sources, Soup& soup,
              std::string& error) {
    // A triangle is walkable if the vertical part of its unit normal exceeds this. At 45 degrees
    // the bound is about 0.707: a 30 degree roof has 0.866 and passes, a 60 degree one has 0.5 and
    // is only solid.
    const float minUp = std::cos(s.agentSlope * 3.14159265358979f / 180.0f);
    for (size_t si = 0; si < sources.size(); ++si) {
        const auto& src = sources[si];
        const std::string which = "build source " + std::to_string(si);
        if (src.indices.size() % 3 != 0) {
            error = which + " has an index count that is not a multiple of 3";
            return false;
        }
        if (src.area < 0 || src.area >= NavMesh::kMaxAreas) {
            error = which + " has area " + std::to_string(src.area) + ", outside 0.." +
                    std::to_string(NavMesh::kMaxAreas - 1);
            return false;
        }
        // Shifts a source's indices into the merged list: after a box of 8 vertices, index 3 of
        // the next source becomes 11.
        const int base = static_cast<int>(soup.verts.size() / 3);
        for (Vector3 v : src.vertices) {
            Vector3 w = src.transform.MultiplyPoint3x4(v);
            if (!Finite(w)) {
                error = which + " has a vertex that is not a finite number";
                return false;
            }
            soup.verts.insert(soup.verts.end(), {w.x, w.y, w.z});
        }
        const int count = static_cast<int>(src.vertices.size());
        for (size_t i = 0; i < src.indices.size(); i += 3) {
            int a = src.indices[i], b = src.indices[i + 1], c = src.indices[i + 2];
            // Checked against this source's own vertices, so an index cannot reach into those of
            // another source.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
                error = which + " has an index outside its vertices";
                return false;
            }
            // These pointers stay valid because this loop appends to the other arrays but not to
            // verts.
            const float* va = &soup.verts[(base + a) * 3];
            const float* vb = &soup.verts[(base + b) * 3];
            const float* vc = &soup.verts[(base + c) * 3];
            float e0[3] = {vb[0] - va[0], vb[1] - va[1], vb[2] - va[2]};
            float e1[3] = {vc[0] - va[0], vc[1] - va[1], vc[2] - va[2]};
            float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                          e0[0] * e1[1] - e0[1] * e1[0]};
            float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len <= 0.0f) continue;  // degenerate
            // Either winding: the upward side of a surface is the one an agent stands on.
            bool walkable = src.area != NavMesh::kNotWalkableArea && std::fabs(n[1] / len) > minUp;
            soup.tris.insert(soup.tris.end(), {base + a, base + b, base + c});
            // Recast reserves 0 for unwalkable, so areas are shifted up by one and BuildTile
            // shifts them back. Steep and blocked triangles stay in the soup, since they still
            // obstruct.
            soup.areas.push_back(walkable ? static_cast<unsigned char>(src.area + 1) : RC_NULL_AREA);
            soup.triBounds.insert(soup.triBounds.end(),
                                  {std::min({va[0], vb[0], vc[0]}), std::min({va[2], vb[2], vc[2]}),
                                   std::max({va[0], vb[0], vc[0]}), std::max({va[2], vb[2], vc[2]})});
        }
    }
    if (soup.tris.empty()) {
        error = "no triangles to build from";
        return false;
    }
    rcCalcBounds(soup.verts.data(), static_cast<int>(soup.verts.size() / 3), soup.bmin, soup.bmax);
    return true;
}

// Shared by all tiles; BuildTile copies cfg and fills in the bounds. The agent sizes are kept in
// metres as well because Detour wants world units, while cfg counts voxels.
struct TileConfig {
    rcConfig cfg;
    float agentHeight, agentRadius, agentClimb;
    int maxPolysPerTile;
};

// One tile; empty data when the tile holds no walkable surface. False on a Recast failure.
bool BuildTile(const Soup& soup, const TileConfig& tc, int tx, int tz, std::vector<uint8_t>& out) {
    out.clear();
    rcConfig cfg = tc.cfg;
    // Tile edge in metres: 256 voxels of 0.1 m make 25.6 m, so tile 2 starts 51.2 m from the
    // soup's minimum. Height is not tiled; each tile spans the full vertical range.
    const float tw = cfg.tileSize * cfg.cs;
    cfg.bmin[0] = soup.bmin[0] + tx * tw;
    cfg.bmin[1] = soup.bmin[1];
    cfg.bmin[2] = soup.bmin[2] + tz * tw;
    cfg.bmax[0] = cfg.bmin[0] + tw;
    cfg.bmax[1] = soup.bmax[1];
    cfg.bmax[2] = cfg.bmin[2] + tw;
    // Neighbouring geometry within the border shapes this tile's edges.
    cfg.bmin[0] -= cfg.borderSize * cfg.cs;
    cfg.bmin[2] -= cfg.borderSize * cfg.cs;
    cfg.bmax[0] += cfg.borderSize * cfg.cs;
    cfg.bmax[2] += cfg.borderSize * cfg.cs;

    std::vector<int> tris;
    std::vector<unsigned char> areas;
    const size_t nt = soup.areas.size();
    for (size_t i = 0; i < nt; ++i) {
        const float* b = &soup.triBounds[i * 4];
        // Only x and z are compared, against the box with its border. A large triangle can land in
        // several tiles.
        if (b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2]) continue;
        // The indices still refer to the whole vertex array, which is why that array is handed to
        // Recast unshortened.
        tris.insert(tris.end(), soup.tris.begin() + i * 3, soup.tris.begin() + i * 3 + 3);
        areas.push_back(soup.areas[i]);
    }
    // No geometry is not an error: out stays empty and the caller leaves the tile out.
    if (areas.empty()) return true;

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return false;
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), tris.data(),
                              areas.data(), static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
        return false;
    // Makes low steps and kerbs walkable. It has to run before the ledge filter, whose result it
    // would otherwise override.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    // Drops floor without enough headroom for the agent.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return false;
    // The later stages use only the compact field, so the larger one is released early to keep
    // peak memory down.
    solid.reset();
    // Pulls the walkable area back from walls and edges by the agent's radius, so that a path can
    // treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
    // rcBuildRegions needs this distance field.
    if (!rcBuildDistanceField(&ctx, *chf)) return false;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return false;

    std::unique_ptr<rcContourSet, ContourDel> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return false;
    // Walkable spots can vanish through erosion or the minimum region size; that too counts as an
    // empty tile.
    if (cset->nconts == 0) return true;
    std::unique_ptr<rcPolyMesh, PolyDel> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
    if (pmesh->npolys == 0) return true;
    std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return false;
    // Polygon numbers have to fit the bits left over for them in a reference, and vertex indices
    // are 16-bit. Too many fails the tile, and with it the whole build.
    if (pmesh->npolys > tc.maxPolysPerTile || pmesh->nverts >= 0xffff) return false;

    // Polygons carry their area index and, as flags, that area's bit: a query's area mask is then
    // its include-flags.
    std::vector<unsigned short> flags(pmesh->npolys);
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Undoes the shift from MakeSoup: Recast area 1 becomes area 0 with flag 1, and 4 becomes
        // area 3 with flag 8.
        pmesh->areas[i] = static_cast<unsigned char>(pmesh->areas[i] - 1);
        flags[i] = static_cast<unsigned short>(1u << pmesh->areas[i]);
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = flags.data();
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = tc.agentHeight;
    params.walkableRadius = tc.agentRadius;
    params.walkableClimb = tc.agentClimb;
    params.tileX = tx;
    // Detour calls the second tile axis y, but it runs along world z.
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree speeds up box searches such as findNearestPoly.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return false;
    // Copied out because Detour allocated the buffer and it has to be released with dtFree.
    out.assign(data, data + size);
    dtFree(data);
    return true;
}

struct ProviderEntry {
    std::string name;
    NavMeshGeometryProvider fn;
};
// Created on first use, so providers can be added even during static initialisation. The map is
// ordered by token, so providers run in the order they were added.
std::map<int, ProviderEntry>& Providers() {
    static std::map<int, ProviderEntry> p;
    return p;
}
// Starts at 1 because AddGeometryProvider answers 0 for an empty provider.
int& NextProviderToken() {
    static int t = 1;
    return t;
}

// An inactive object cuts off its whole subtree, while one on an unwanted layer is skipped alone
// and its children are still visited.
void Collect(GameObject* go, int layerMask, std::vector<NavMeshBuildSource>& out) {
    if (!go || !go->activeInHierarchy()) return;
    if (LayerInMask(go->layer(), layerMask)) {
        // A provider must not remove itself while it runs, since the loop still stands on its map
        // entry.
        for (auto& [token, p] : Providers()) {
            size_t before = out.size();
            p.fn(go, out);
            // Stamps the object's layer on exactly the sources this provider appended, over any
            // layer it set itself.
            for (size_t i = before; i < out.size(); ++i) out[i].layer = go->layer();
        }
    }
    // A copy: a provider must not be able to invalidate the walk.
    std::vector<Transform*> children = go->transform()->children();
    for (Transform* child : children) Collect(child->gameObject(), layerMask, out);
}

}  // namespace

std::shared_ptr<NavMeshData> NavMeshBuilder::BuildNavMeshData(const NavMeshBuildSettings& s,
                                                              const std::vector<NavMeshBuildSource>& sources,
                                                              std::string* errorOut) {
    std::string error;
    // Every failure goes through here, so it is logged even when the caller passes no errorOut.
    auto fail = [&](std::string why) -> std::shared_ptr<NavMeshData> {
        error = "NavMeshBuilder: " + why;
        Log::Error(error);
        if (errorOut) *errorOut = error;
        return nullptr;
    };
    const float cs = s.resolvedVoxelSize();
    // The comparisons are written negated so that NaN fails them as well. The sum at the end is
    // not finite if any one of its terms is not.
    if (!(s.agentRadius >= 0.0f) || !(s.agentHeight > 0.0f) || !(s.agentClimb >= 0.0f) ||
        !(s.agentSlope >= 0.0f) || !(s.agentSlope < 90.0f) || !(cs >= 0.01f) || !std::isfinite(cs) ||
        s.tileSize < 16 || s.tileSize > 1024 ||
        !std::isfinite(s.agentRadius + s.agentHeight + s.agentClimb + s.minRegionArea))
        return fail("unusable settings for agent type \"" + s.name + "\"");
    Soup soup;
    if (!MakeSoup(s, sources, soup, error)) return fail(error);

    TileConfig tc{};
    rcConfig& cfg = tc.cfg;
    cfg.cs = cs;
    cfg.ch = cs * 0.5f;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounding goes to the cautious side: height and radius up, climb down. With 0.2 m voxels, ch
    // is 0.1: height 2 gives 20, climb 0.75 gives 7 and radius 0.5 gives 3.
    cfg.walkableHeight = std::clamp(static_cast<int>(std::ceil(s.agentHeight / cfg.ch)), 3, 255);
    cfg.walkableClimb = std::clamp(static_cast<int>(std::floor(s.agentClimb / cfg.ch)), 0, 255);
    cfg.walkableRadius = std::clamp(static_cast<int>(std::ceil(s.agentRadius / cfg.cs)), 0, 255);
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Square metres to cells: 2 square metres at a 0.25 m voxel are 2 / 0.0625 = 32.
    cfg.minRegionArea = static_cast<int>(std::max(0.0f, s.minRegionArea) / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.tileSize = s.tileSize;
    // The erosion radius plus a margin, so that erosion at the tile's edge sees the neighbouring
    // geometry and adjoining tiles meet. With radius 3 and tileSize 256 the field is 256 + 2 * 6 =
    // 268 cells wide.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // Below 0.9 m sampling is switched off: a 0.1 m voxel gives 0.6 and so 0, a 0.2 m voxel gives
    // 1.2.
    cfg.detailSampleDist = cfg.cs * 6.0f < 0.9f ? 0.0f : cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    tc.agentHeight = s.agentHeight;
    tc.agentRadius = s.agentRadius;
    tc.agentClimb = s.agentClimb;

    const float tw = cfg.tileSize * cfg.cs;
    // At least one tile, even for geometry with no extent along an axis, such as a single upright
    // wall. 100 m at 51.2 m per tile rounds up to 2.
    const int tilesX = std::max(1, static_cast<int>(std::ceil((soup.bmax[0] - soup.bmin[0]) / tw)));
    const int tilesZ = std::max(1, static_cast<int>(std::ceil((soup.bmax[2] - soup.bmin[2]) / tw)));
    // Widened before multiplying so that two large counts cannot overflow int.
    if (static_cast<int64_t>(tilesX) * tilesZ > kMaxTiles)
        return fail("the geometry spans " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                    " tiles; raise voxelSize or tileSize");
    // A 32-bit Detour reference keeps 10 bits for its salt, so tile and polygon numbers share 22.
    // Six tiles need 3 bits, which leaves 19, or 524288 polygons per tile.
    int tileBits = 0;
    while ((1 << tileBits) < tilesX * tilesZ) ++tileBits;
    tc.maxPolysPerTile = 1 << (22 - tileBits);

    auto data = std::make_shared<NavMeshData>();
    data->settings = s;
    data->name = s.name;
    // The corner of tile 0,0, the same point BuildTile measures its bounds from.
    data->origin = Vector3(soup.bmin[0], soup.bmin[1], soup.bmin[2]);
    data->tileWorldSize = tw;
    data->tilesX = tilesX;
    data->tilesZ = tilesZ;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            NavMeshData::Tile tile;
            tile.x = tx;
            tile.y = tz;
            if (!BuildTile(soup, tc, tx, tz, tile.data))
                return fail("building tile " + std::to_string(tx) + "," + std::to_string(tz) + " failed");
            // Empty tiles are left out, so a tile's place in the list says nothing about its grid
            // position; x and y carry that.
            if (!tile.data.empty()) data->tiles.push_back(std::move(tile));
        }
    if (data->tiles.empty()) return fail("nothing is walkable for agent type \"" + s.name + "\"");
    return data;
}

// Names need not be unique: a second provider under the same name is added beside the first. The
// token is the handle for removal.
int NavMeshBuilder::AddGeometryProvider(std::string name, NavMeshGeometryProvider provider) {
    if (!provider) return 0;
    int token = NextProviderToken()++;
    Providers()[token] = ProviderEntry{std::move(name), std::move(provider)};
    return token;
}

void NavMeshBuilder::RemoveGeometryProvider(int token) {
    // An unknown token, 0 included, removes nothing.
    Providers().erase(token);
}

void NavMeshBuilder::ClearGeometryProviders() {
    Providers().clear();
}

bool NavMeshBuilder::HasGeometryProvider(std::string_view name) {
    for (auto& [token, p] : Providers())
        if (p.name == name) return true;
    return false;
}

void NavMeshBuilder::CollectSources(Scene scene, int layerMask, std::vector<NavMeshBuildSource>& out) {
    // Runs on every collection, so it has to cope with being called repeatedly.
    RegisterPhysicsNavGeometry();
    if (!scene.IsValid()) return;
    // Sources are appended; whatever out already held stays.
    for (GameObject* root : scene.GetRootGameObjects()) Collect(root, layerMask, out);
}

void NavMeshBuilder::CollectSources(GameObject* root, int layerMask, std::vector<NavMeshBuildSource>& out) {
    RegisterPhysicsNavGeometry();
    // A null root adds nothing, as Collect tests for it.
    Collect(root, layerMask, out);
}

}  // namespace engine
