#pragma once
// A built navigation mesh for one agent type: a grid of tiles in Detour's binary tile format, plus
// the settings it was built with. Plain data: add it to the world with NavMesh::AddNavMeshData.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"

namespace engine {

class NavMeshData : public Asset {
public:
    struct Tile {
        int x = 0;
        int y = 0;
        std::vector<uint8_t> data;  // one Detour tile
    };

    NavMeshBuildSettings settings;
    Vector3 origin;              // corner of tile (0, 0)
    float tileWorldSize = 0.0f;  // edge of one tile, metres
    int tilesX = 0;
    int tilesZ = 0;
    std::vector<Tile> tiles;  // tiles without walkable surface are left out

    int agentTypeID() const { return settings.agentTypeID; }

    // A self-contained binary form (little-endian, versioned).
    std::vector<uint8_t> Serialize() const;
    // Null, with `error` set, when the bytes are not a valid mesh.
    static std::shared_ptr<NavMeshData> Deserialize(const uint8_t* bytes, size_t size, size_t* consumed,
                                                    std::string* error);
};

}  // namespace engine
