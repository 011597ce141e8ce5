#pragma once
// Switches a car's extras on and off by its distance to the scene's main camera, in three
// levels (2 near, 1 middle, 0 far). Group 0 (lamps, and the wheels' model alignment and skid
// marks) stays on at every level; group 1 (the car's sound holder, every particle system, the
// hood and wheel camera mounts) goes off in the far band; group 2 goes off beyond the near band
// and is empty unless something adds to it.
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"

class TorvaCarLOD : public engine::Component {
    ENGINE_COMPONENT(TorvaCarLOD)
public:
    struct LODGroup {
        std::vector<engine::Ref<engine::GameObject>> group;
        std::vector<engine::Ref<TorvaCarControllerWheelCollider>> wheelColliderGroup;
        // The group's own idea of whether it is switched on.
        bool active = false;
        ENGINE_FIELDS(group, wheelColliderGroup, active)

        // Ignored when already listed (or null).
        void Add(engine::GameObject* go);
        void EnableGroup();
        void DisableGroup();
    };

    TorvaCarLOD();

    float distanceToCamera = 0.0f;
    float lodBias = 2.0f;
    std::vector<LODGroup> lodGroup;
    int level = 0;
    int oldLevel = -1;
    ENGINE_FIELDS(lodBias)

    // Applies `level`: groups `level` down to 0 on, the ones above off.
    void SetLOD();
    // Whether the groups have been filled (one physics step after the first frame).
    bool ready() const { return ready_; }

    void Start() override;
    void Update() override;

private:
    engine::Coroutine SetUp();
    void FillGroups();
    bool ready_ = false;
};
