#pragma once
// One agent type: the body size and climbing ability a navigation mesh is built for. Agent types
// are known by id and by name; content lists them in NavMeshProjectSettings.
#include <string>

#include "engine/core/Reflection.h"

namespace engine {

struct NavMeshBuildSettings {
    int agentTypeID = 0;
    std::string name = "Default";
    float agentRadius = 0.5f;  // metres kept clear of walls and edges
    float agentHeight = 2.0f;  // headroom needed, metres
    float agentSlope = 45.0f;  // steepest walkable slope, degrees
    float agentClimb = 0.75f;  // highest step climbed, metres
    // Voxel edge in metres; 0 picks agentRadius / 3. Smaller is finer and slower to build.
    float voxelSize = 0.0f;
    // Tile edge in voxels: large maps are built and loaded as a grid of tiles.
    int tileSize = 256;
    // Walkable islands smaller than this (square metres) are dropped.
    float minRegionArea = 2.0f;

    ENGINE_FIELDS(agentTypeID, name, agentRadius, agentHeight, agentSlope, agentClimb, voxelSize, tileSize,
                  minRegionArea)

    float resolvedVoxelSize() const;
};

}  // namespace engine
