#pragma once
// Lets an animation drive the cinematic camera's field of view: each frame FOV is copied to
// the TorvaCarCinematicCamera on this object or above it.
#include "engine/core/Component.h"

class TorvaCarCinematicCamera;

class TorvaCarFOVForCinematicCamera : public engine::Component {
    ENGINE_COMPONENT(TorvaCarFOVForCinematicCamera)
public:
    float FOV = 30.0f;
    engine::Ref<TorvaCarCinematicCamera> cinematicCamera;
    ENGINE_FIELDS(FOV)

    void Awake() override;
    void Update() override;
};
