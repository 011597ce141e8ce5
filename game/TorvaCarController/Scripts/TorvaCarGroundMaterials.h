#pragma once
// The ground table "TorvaCarGroundMaterials": every kind of ground a wheel can roll on, told
// apart by the physics material of the collider under the wheel. Entry 0 is the default
// ground. Loaded once on first use and shared by every car.
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicMaterial.h"
#include "game/TorvaCarController/Scripts/TorvaCarTemplate.h"

class TorvaCarGroundMaterials : public engine::ScriptableObject {
public:
    class GroundMaterialFrictions {
    public:
        std::shared_ptr<engine::PhysicMaterial> groundMaterial;
        float forwardStiffness = 1.0f;
        float sidewaysStiffness = 1.0f;
        // A wheel whose smoothed slip exceeds this skids (marks, particles, sound); also the
        // traction-control threshold.
        float slip = 0.25f;
        float damp = 1.0f;
        float volume = 1.0f;
        TorvaCarTemplate groundParticles;
        std::shared_ptr<engine::AudioClip> groundSound;
        TorvaCarTemplate skidmark;
        bool deflate = false;
        ENGINE_FIELDS(groundMaterial, forwardStiffness, sidewaysStiffness, slip, damp, volume, groundParticles,
                      groundSound, skidmark, deflate)
    };

    class TerrainFrictions {
    public:
        class SplatmapIndexes {
        public:
            int index = 0;
            ENGINE_FIELDS(index)
        };
        std::shared_ptr<engine::PhysicMaterial> groundMaterial;
        std::vector<SplatmapIndexes> splatmapIndexes;
        ENGINE_FIELDS(groundMaterial, splatmapIndexes)
    };

    std::vector<GroundMaterialFrictions> frictions;
    std::vector<TerrainFrictions> terrainFrictions;
    ENGINE_FIELDS(frictions, terrainFrictions)

    // The cached asset. Loads "TorvaCarGroundMaterials" while the cache is empty; null when
    // the asset is missing or has no entry (reported once).
    static inline std::shared_ptr<TorvaCarGroundMaterials> instance;
    static TorvaCarGroundMaterials* Instance();
    static void ResetStatics();

    // The entry at `index`, or null outside the table.
    const GroundMaterialFrictions* Entry(int index) const {
        if (index < 0 || index >= static_cast<int>(frictions.size())) return nullptr;
        return &frictions[static_cast<size_t>(index)];
    }
};
