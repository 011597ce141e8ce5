#pragma once
// The camera of the driving camera's CINEMATIC mode: kept about 10 m ahead of the watched car
// and 1 m up, turned to look back at it. One per scene, created on first use.
#include "engine/core/GameObject.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaSingleton.h"

class TorvaCarCinematicCamera : public TorvaSingleton<TorvaCarCinematicCamera> {
    ENGINE_COMPONENT(TorvaCarCinematicCamera)
public:
    // The child the driving camera attaches to.
    engine::Ref<engine::GameObject> pivot;
    engine::Vector3 targetPosition;
    float targetFOV = 60.0f;
    engine::Vector3 targetOffset{0.0f, 1.0f, 0.0f};
    ENGINE_FIELDS(pivot, targetFOV, targetOffset)

    // The pivot, made (as a child named "Pivot") when there is none yet.
    engine::GameObject* EnsurePivot();

    void Awake() override;
    void Start() override;
    void Update() override;
};
