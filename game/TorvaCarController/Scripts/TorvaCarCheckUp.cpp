/*
 * Answers set-up questions by searching the vehicle's children and reading their settings; nothing
 * on the vehicle is changed and no state is kept between calls. The checks are independent and can
 * run in any order. A null vehicle gives an empty list or false, which for most of them looks the
 * same as a car without findings. The pointers in the lists refer to components still on the
 * vehicle, so they last only as long as those do.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCheckUp.h"

#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

std::vector<engine::MeshCollider*> TorvaCarCheckUp::GetMeshColliders(engine::GameObject* vehicle) {
    std::vector<engine::MeshCollider*> out;
    if (!vehicle) return out;
    for (auto* c : vehicle->GetComponentsInChildren<engine::MeshCollider>(true))
        if (c->isTrigger) out.push_back(c);
    return out;
}

std::vector<engine::Collider*> TorvaCarCheckUp::GetColliders(engine::GameObject* vehicle) {
    if (!vehicle) return {};
    return vehicle->GetComponentsInChildren<engine::Collider>(true);
}

bool TorvaCarCheckUp::HaveCollider(engine::GameObject* vehicle) {
    if (!vehicle) return false;
    // Wheel colliders are colliders too and turn up in this search, so without the cast a car with
    // nothing but wheels would pass.
    for (auto* c : vehicle->GetComponentsInChildren<engine::Collider>(false))
        if (c->enabled() && !dynamic_cast<engine::WheelCollider*>(c)) return true;
    return false;
}

std::vector<engine::Rigidbody*> TorvaCarCheckUp::GetRigids(engine::GameObject* vehicle) {
    std::vector<engine::Rigidbody*> out;
    if (!vehicle) return out;
    engine::Rigidbody* own = vehicle->GetComponent<engine::Rigidbody>();
    // The camera mounts belong to the cameras library: known by type name.
    auto isMount = [](engine::GameObject* go) {
        // The strings must match what typeName returns for the two mounts; if a mount class is
        // renamed here or there, its body lands in the list.
        for (engine::Component* c : go->components()) {
            const char* t = c->typeName();
            if (std::strcmp(t, "TorvaCarHoodCamera") == 0 || std::strcmp(t, "TorvaCarWheelCamera") == 0)
                return true;
        }
        return false;
    };
    for (auto* r : vehicle->GetComponentsInChildren<engine::Rigidbody>(true))
        if (r != own && !isMount(r->gameObject())) out.push_back(r);
    return out;
}

std::vector<engine::WheelCollider*> TorvaCarCheckUp::GetWheelColliders(engine::GameObject* vehicle) {
    std::vector<engine::WheelCollider*> out;
    if (!vehicle) return out;
    for (auto* w : vehicle->GetComponentsInChildren<engine::WheelCollider>(true))
        if (w->radius == 0.0f || w->suspensionDistance <= 0.01f) out.push_back(w);
    return out;
}

std::vector<engine::SphereCollider*> TorvaCarCheckUp::GetSphereColliders(engine::GameObject* vehicle) {
    std::vector<engine::SphereCollider*> out;
    if (!vehicle) return out;
    for (auto* s : vehicle->GetComponentsInChildren<engine::SphereCollider>(true))
        if (s->enabled()) out.push_back(s);
    return out;
}

std::vector<std::string> TorvaCarCheckUp::IncorrectConfiguration(const TorvaCarControllerV* vehicle) {
    std::vector<std::string> out;
    if (!vehicle) return out;
    // The speeds must rise in the order min, shift down, shift up, max. For example 800, 3000,
    // 6000 and 7000 give no message: the order holds and the gaps of 6200 and 3000 are wide
    // enough.
    float min = vehicle->minEngineRPM, max = vehicle->maxEngineRPM;
    float up = vehicle->gearShiftUpRPM, down = vehicle->gearShiftDownRPM;
    // One fault is worded from both sides, once for each of the two fields. The later range check
    // can add a third message: min 1000 with max 900 also fails there, as -100 is below 3000.
    if (min >= max) {
        out.emplace_back("Min engine rpm must be lower than max engine rpm!");
        out.emplace_back("Max engine rpm must be higher than min engine rpm!");
    }
    if (down >= up) {
        out.emplace_back("Gear shift down rpm must be lower than gear shift up rpm!");
        out.emplace_back("Gear shift up rpm must be higher than gear shift down rpm!");
    }
    if (down <= min) out.emplace_back("Gear shift down rpm must be higher than min engine rpm!");
    if (up >= max) out.emplace_back("Gear shift up rpm must be lower than max engine rpm!");
    if (engine::Mathf::Abs(max) - engine::Mathf::Abs(min) < 3000.0f)
        out.emplace_back("Max and min engine rpms are too close to each other!");
    // A gap of exactly 1000 passes; 3000 and 3900 are reported.
    if (engine::Mathf::Abs(up) - engine::Mathf::Abs(down) < 1000.0f)
        out.emplace_back("Gear shift up and down rpms are too close to each other!");
    return out;
}

bool TorvaCarCheckUp::HaveWrongAxis(engine::GameObject* vehicle,
                                    const std::vector<engine::MeshFilter*>& meshes) {
    if (!vehicle) return false;
    engine::Quaternion v = vehicle->transform()->rotation();
    for (engine::MeshFilter* m : meshes) {
        if (!m) continue;
        // For unit quaternions the dot product is the cosine of half the angle between them. The
        // absolute value is taken because a quaternion and its negative are the same rotation. A
        // mesh turned by 90 degrees gives about 0.707, and 0.293 is well over the limit.
        float dot = engine::Quaternion::Dot(m->transform()->rotation(), v);
        if (1.0f - engine::Mathf::Abs(dot) > 0.01f) return true;
    }
    return false;
}

std::array<bool, 4> TorvaCarCheckUp::HaveWrongOverride(const TorvaCarControllerV* vehicle) {
    std::array<bool, 4> out{false, false, false, false};
    if (!vehicle) return out;
    for (auto* w : vehicle->gameObject()->GetComponentsInChildren<TorvaCarControllerWheelCollider>(false)) {
        // Each slot stays true once some wheel has set it, so a false slot marks a role that no
        // active wheel takes.
        out[0] = out[0] || w->canPower;
        out[1] = out[1] || w->canSteer;
        out[2] = out[2] || w->canBrake;
        out[3] = out[3] || w->canHandbrake;
    }
    return out;
}
