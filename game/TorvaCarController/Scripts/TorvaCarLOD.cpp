/*
 * Turns groups of a car's objects on or off as its distance to the main camera crosses scaled
 * thresholds. Start launches SetUp, which waits one physics step, fills the groups and sets
 * ready_; until then Update only tracks the distance and level. After that, Update calls SetLOD
 * when the level differs from the last one applied, and SetLOD enables or disables each group,
 * which does nothing if its flag already matches.
 */
#include "game/TorvaCarController/Scripts/TorvaCarLOD.h"

#include <cstring>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerCore.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"

void TorvaCarLOD::LODGroup::Add(engine::GameObject* go) {
    if (!go) return;
    for (const auto& g : group)
        if (g.get() == go) return;
    group.emplace_back(go);
}

// Goes by the active flag, not by the objects: one switched off elsewhere while the group counts
// as on stays off until the group has been disabled and enabled again.
void TorvaCarLOD::LODGroup::EnableGroup() {
    if (active) return;
    for (const auto& g : group)
        if (g) g->SetActive(true);
    for (const auto& w : wheelColliderGroup) {
        if (!w) continue;
        w->alignWheel = true;
        w->drawSkid = true;
    }
    active = true;
}

void TorvaCarLOD::LODGroup::DisableGroup() {
    if (!active) return;
    for (const auto& g : group)
        if (g) g->SetActive(false);
    for (const auto& w : wheelColliderGroup) {
        if (!w) continue;
        w->alignWheel = false;
        w->drawSkid = false;
    }
    active = false;
}

TorvaCarLOD::TorvaCarLOD() : lodGroup(3) {}

void TorvaCarLOD::Start() {
    StartCoroutine(SetUp());
}

engine::Coroutine TorvaCarLOD::SetUp() {
    co_await engine::WaitForFixedUpdate{};
    FillGroups();
    // The filled objects are all active now: flag the groups so, and apply the first level
    // for real (a car first seen far away switches its far groups off at once).
    for (LODGroup& g : lodGroup) g.active = true;
    ready_ = true;
    // No band yields -1, so the next Update calls SetLOD even if the level has not moved since the
    // start.
    oldLevel = -1;
}

void TorvaCarLOD::FillGroups() {
    // Starts from three fresh groups, so anything added before this point is dropped. Group 2 gets
    // nothing below.
    lodGroup.assign(3, LODGroup());
    engine::GameObject* root = gameObject();
    // An object whose switching off would take the car, this component or a wheel with it.
    auto unsafe = [&](engine::GameObject* go) {
        // The component search also returns components on the root itself, so a lamp or particle
        // system placed directly on the car reaches this test and is left out.
        if (go == root || transform()->IsChildOf(go->transform())) return true;
        return go->GetComponent<TorvaCarControllerWheelCollider>() != nullptr;
    };
    for (auto* lamp : root->GetComponentsInChildren<TorvaCarControllerLight>())
        if (!unsafe(lamp->gameObject())) lodGroup[0].Add(lamp->gameObject());
    for (auto* wheel : root->GetComponentsInChildren<TorvaCarControllerWheelCollider>())
        lodGroup[0].wheelColliderGroup.emplace_back(wheel);

    if (engine::Transform* audio = transform()->Find(TorvaCarControllerCore::kAllAudioSources))
        lodGroup[1].Add(audio->gameObject());
    // The camera mounts belong to the cameras library (built on this one): known by type name.
    auto firstOfType = [&](const char* type) -> engine::GameObject* {
        for (engine::Component* c : root->GetComponentsInChildren<engine::Component>())
            if (std::strcmp(c->typeName(), type) == 0) return c->gameObject();
        return nullptr;
    };
    if (engine::GameObject* hood = firstOfType("TorvaCarHoodCamera"); hood && !unsafe(hood))
        lodGroup[1].Add(hood);
    if (engine::GameObject* wheelCam = firstOfType("TorvaCarWheelCamera"); wheelCam && !unsafe(wheelCam))
        lodGroup[1].Add(wheelCam);
    for (auto* ps : root->GetComponentsInChildren<engine::ParticleSystem>())
        if (!unsafe(ps->gameObject())) lodGroup[1].Add(ps->gameObject());
}

void TorvaCarLOD::Update() {
    // Without a main camera the last distance stands; it starts at 0, which counts as near.
    if (engine::Camera* cam = engine::Camera::main())
        distanceToCamera = engine::Vector3::Distance(transform()->position(), cam->transform()->position());
    // With the default lodBias of 2 the limits are 50, 100 and 200 units: a distance of 40 gives
    // level 2, 70 gives level 1 and 150 gives level 0.
    if (distanceToCamera < lodBias * 25.0f)
        level = 2;
    else if (distanceToCamera < lodBias * 50.0f)
        level = 1;
    else if (distanceToCamera < lodBias * 100.0f)
        level = 0;
    // Groups are only switched once they are filled.
    if (!ready_) return;
    if (level != oldLevel) SetLOD();
    oldLevel = level;
}

void TorvaCarLOD::SetLOD() {
    int n = static_cast<int>(lodGroup.size());
    // The level is a public field, so it is clamped to the groups that exist. Level 1 turns groups
    // 1 and 0 on and group 2 off.
    int top = engine::Mathf::Clamp(level, 0, n - 1);
    for (int i = top; i >= 0; --i) lodGroup[static_cast<size_t>(i)].EnableGroup();
    for (int i = top + 1; i < n; ++i) lodGroup[static_cast<size_t>(i)].DisableGroup();
}
