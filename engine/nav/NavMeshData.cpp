/*
 * Converts a NavMeshData to one flat run of bytes and back. Serialize sends every field through
 * Writer, and Deserialize pulls the same fields through Reader in the same order, so a field added
 * or moved on one side needs the same change on the other and a new kVersion. Reader checks the
 * remaining length before each read, and the first failure ends the load with a null result. Each
 * tile blob must then pass ValidTile and match its listed grid position before the mesh is
 * returned. The default voxel size rule of the build settings is defined here too.
 */
#include "engine/nav/NavMeshData.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Put writes the low byte first, so the stream starts with the bytes 4D 56 41 4E.
constexpr uint32_t kMagic = 0x4E41564Du;  // "NAVM"
constexpr uint32_t kVersion = 1;
// Bounds that keep a damaged file from asking for absurd allocations.
constexpr uint32_t kMaxTiles = 1u << 16;
// GetBytes compares the stored length with this limit before it allocates anything.
constexpr uint32_t kMaxTileBytes = 64u << 20;
constexpr uint32_t kMaxName = 256;

// Detour tiles are stored in the machine's byte order; every target we ship is little-endian.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    // Copies the raw object bytes, so T has to be a fixed-width plain type; callers cast int to
    // int32_t to keep the layout the same everywhere.
    template <class T>
    void Put(T v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out_.insert(out_.end(), p, p + sizeof(T));
    }
    void PutBytes(const std::vector<uint8_t>& b) {
        Put(static_cast<uint32_t>(b.size()));
        out_.insert(out_.end(), b.begin(), b.end());
    }
    void PutString(const std::string& s) {
        Put(static_cast<uint32_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }

private:
    std::vector<uint8_t>& out_;
};

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    template <class T>
    bool Get(T& v) {
        // at_ never passes n_, so the subtraction cannot wrap, whereas at_ + sizeof(T) could. A
        // failed read leaves both v and at_ unchanged.
        if (n_ - at_ < sizeof(T)) return false;
        std::memcpy(&v, p_ + at_, sizeof(T));
        at_ += sizeof(T);
        return true;
    }
    // Reads a 32-bit length and then that many bytes. When the length is refused, at_ has already
    // moved past the length field, so the caller has to stop rather than retry.
    bool GetBytes(std::vector<uint8_t>& b, uint32_t limit) {
        uint32_t len = 0;
        if (!Get(len) || len > limit || n_ - at_ < len) return false;
        b.assign(p_ + at_, p_ + at_ + len);
        at_ += len;
        return true;
    }
    bool GetString(std::string& s, uint32_t limit) {
        std::vector<uint8_t> b;
        if (!GetBytes(b, limit)) return false;
        s.assign(b.begin(), b.end());
        return true;
    }
    size_t position() const { return at_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};

// Rounds up to a multiple of 4, as Detour does for each section of a tile: 5 becomes 8 and 8 stays
// 8.
int Align4(int x) {
    return (x + 3) & ~3;
}

// Checks a tile's counts against its size and its indices against its counts, so a damaged file
// is refused rather than read out of bounds by the mesh.
bool ValidTile(const std::vector<uint8_t>& d) {
    if (d.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    std::memcpy(&h, d.data(), sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // The cap also keeps the int products below from overflowing: 1,048,576 polygons of 32 bytes
    // come to 33,554,432.
    for (int c : counts)
        if (c < 0 || c > (1 << 20)) return false;
    // The polygon loop uses one index for both polygons and detail meshes, so their counts must
    // agree. Off-mesh connections have no entry in the size sum, so tiles with them are refused.
    if (h.detailMeshCount != h.polyCount || h.offMeshConCount != 0) return false;
    // The order is Detour's section order within a tile; the pointers below are stepped through
    // the blob by these same sizes.
    const int64_t sizes[] = {Align4(sizeof(dtMeshHeader)),
                             Align4(int(sizeof(float)) * 3 * h.vertCount),
                             Align4(int(sizeof(dtPoly)) * h.polyCount),
                             Align4(int(sizeof(dtLink)) * h.maxLinkCount),
                             Align4(int(sizeof(dtPolyDetail)) * h.detailMeshCount),
                             Align4(int(sizeof(float)) * 3 * h.detailVertCount),
                             Align4(4 * h.detailTriCount),
                             Align4(int(sizeof(dtBVNode)) * h.bvNodeCount)};
    int64_t total = 0;
    for (int64_t s : sizes) total += s;
    // An exact match is required, which also keeps every section pointer below inside the blob.
    if (total != static_cast<int64_t>(d.size())) return false;

    const uint8_t* p = d.data() + sizes[0];
    const auto* verts = reinterpret_cast<const float*>(p);
    p += sizes[1];
    const uint8_t* polysAt = p;
    // Steps over the links as well; their contents go unchecked because Detour rebuilds them when
    // the tile is added to a mesh.
    p += sizes[2] + sizes[3];
    const uint8_t* detailAt = p;
    p += sizes[4] + sizes[5];
    const uint8_t* trisAt = p;
    p += sizes[6];
    const uint8_t* bvAt = p;
    for (int i = 0; i < 3 * h.vertCount; ++i)
        if (!std::isfinite(verts[i])) return false;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly poly;
        std::memcpy(&poly, polysAt + i * sizeof(dtPoly), sizeof(poly));
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return false;
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return false;
            // Zero means no neighbour and DT_EXT_LINK marks an edge on the tile border. Other
            // values are polygon numbers counted from 1, so n equal to polyCount is the last
            // polygon and still valid.
            unsigned short n = poly.neis[j];
            if (n != 0 && !(n & DT_EXT_LINK) && n > h.polyCount) return false;
        }
        dtPolyDetail pd;
        std::memcpy(&pd, detailAt + i * sizeof(dtPolyDetail), sizeof(pd));
        // Widened to 64 bits so that a huge base cannot wrap around and pass the test.
        if (int64_t(pd.vertBase) + pd.vertCount > h.detailVertCount) return false;
        if (int64_t(pd.triBase) + pd.triCount > h.detailTriCount) return false;
        // A detail triangle takes four bytes, the first three being vertex indices. They count the
        // polygon's own vertices first and its extra detail vertices after them: 4 plus 2 allows 0
        // to 5.
        for (int t = 0; t < pd.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (trisAt[(pd.triBase + t) * 4 + k] >= poly.vertCount + pd.vertCount) return false;
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, bvAt + i * sizeof(dtBVNode), sizeof(n));
        // A leaf holds a polygon index; a negative value is the distance to skip when the node's
        // box is missed. With 7 nodes, -4 at node 3 leads to 7, the end of the walk, and is
        // allowed; -5 is not.
        if (n.i >= h.polyCount || (n.i < 0 && i - n.i > h.bvNodeCount)) return false;
    }
    return true;
}

}  // namespace

// A voxelSize of zero or less means it is derived from the agent: a radius of 0.6 gives 0.2, and
// without a radius the result is 0.1.
float NavMeshBuildSettings::resolvedVoxelSize() const {
    if (voxelSize > 0.0f) return voxelSize;
    return agentRadius > 0.0f ? agentRadius / 3.0f : 0.1f;
}

std::vector<uint8_t> NavMeshData::Serialize() const {
    std::vector<uint8_t> out;
    Writer w(out);
    w.Put(kMagic);
    w.Put(kVersion);
    w.Put(static_cast<int32_t>(settings.agentTypeID));
    w.PutString(settings.name);
    for (float f : {settings.agentRadius, settings.agentHeight, settings.agentSlope, settings.agentClimb,
                    settings.voxelSize, settings.minRegionArea})
        w.Put(f);
    w.Put(static_cast<int32_t>(settings.tileSize));
    w.Put(origin.x);
    w.Put(origin.y);
    w.Put(origin.z);
    w.Put(tileWorldSize);
    w.Put(static_cast<int32_t>(tilesX));
    w.Put(static_cast<int32_t>(tilesZ));
    w.Put(static_cast<uint32_t>(tiles.size()));
    for (const Tile& t : tiles) {
        w.Put(static_cast<int32_t>(t.x));
        w.Put(static_cast<int32_t>(t.y));
        w.PutBytes(t.data);
    }
    return out;
}

std::shared_ptr<NavMeshData> NavMeshData::Deserialize(const uint8_t* bytes, size_t size, size_t* consumed,
                                                      std::string* error) {
    auto fail = [&](const char* why) -> std::shared_ptr<NavMeshData> {
        if (error) *error = why;
        return nullptr;
    };
    Reader r(bytes, size);
    uint32_t magic = 0, version = 0;
    if (!r.Get(magic) || magic != kMagic) return fail("not a navigation mesh");
    if (!r.Get(version) || version != kVersion) return fail("unsupported navigation mesh version");
    auto d = std::make_shared<NavMeshData>();
    auto& s = d->settings;
    int32_t i32 = 0;
    // Once ok turns false the later reads are short-circuited. Fields may then hold stale values,
    // but d is dropped at the single check after the header.
    bool ok = r.Get(i32);
    s.agentTypeID = i32;
    ok = ok && r.GetString(s.name, kMaxName);
    for (float* f :
         {&s.agentRadius, &s.agentHeight, &s.agentSlope, &s.agentClimb, &s.voxelSize, &s.minRegionArea})
        ok = ok && r.Get(*f);
    ok = ok && r.Get(i32);
    s.tileSize = i32;
    ok = ok && r.Get(d->origin.x) && r.Get(d->origin.y) && r.Get(d->origin.z) && r.Get(d->tileWorldSize);
    int32_t tx = 0, tz = 0;
    uint32_t count = 0;
    ok = ok && r.Get(tx) && r.Get(tz) && r.Get(count);
    if (!ok) return fail("truncated navigation mesh header");
    // The 64-bit product is tested first, so the 32-bit product after it cannot wrap: a 300 by 300
    // grid gives 90,000, above the 65,536 limit. It also bounds count before the resize. A count
    // below the grid size is normal, since empty tiles are not stored.
    if (!std::isfinite(d->origin.x) || !std::isfinite(d->origin.y) || !std::isfinite(d->origin.z) ||
        !std::isfinite(d->tileWorldSize) || d->tileWorldSize <= 0.0f || tx <= 0 || tz <= 0 ||
        int64_t(tx) * tz > kMaxTiles || count > uint32_t(tx) * uint32_t(tz))
        return fail("bad navigation mesh grid");
    d->tilesX = tx;
    d->tilesZ = tz;
    d->tiles.resize(count);
    for (Tile& t : d->tiles) {
        int32_t x = 0, y = 0;
        if (!r.Get(x) || !r.Get(y) || !r.GetBytes(t.data, kMaxTileBytes))
            return fail("truncated navigation tile");
        // A tile's y is its row along the world Z axis, hence the comparison with tz.
        if (x < 0 || y < 0 || x >= tx || y >= tz) return fail("navigation tile outside the grid");
        if (!ValidTile(t.data)) return fail("damaged navigation tile");
        dtMeshHeader h;
        std::memcpy(&h, t.data.data(), sizeof(h));
        // Detour places a tile by the coordinates in its own header, so the listed position has to
        // agree with it. Only layer 0 is accepted.
        if (h.x != x || h.y != y || h.layer != 0) return fail("navigation tile placed elsewhere than listed");
        t.x = x;
        t.y = y;
    }
    // Set on success only. Bytes after the mesh are not an error, so a caller can go on reading
    // from this offset.
    if (consumed) *consumed = r.position();
    return d;
}

}  // namespace engine
