#pragma once
// Static checks of a car's set-up for a set-up tool: colliders, bodies, wheel colliders, mesh
// axes, wheel roles, and the engine and gear-shift speeds (IncorrectConfiguration lists what
// is wrong, in a fixed order; empty when all is well).
#include <array>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshFilter.h"

class TorvaCarControllerV;
namespace engine {
class GameObject;
}

class TorvaCarCheckUp {
public:
    // Trigger mesh colliders under the vehicle, inactive objects included.
    static std::vector<engine::MeshCollider*> GetMeshColliders(engine::GameObject* vehicle);
    // Every collider under the vehicle, inactive objects included.
    static std::vector<engine::Collider*> GetColliders(engine::GameObject* vehicle);
    // At least one enabled collider on the active objects that is not a wheel collider.
    static bool HaveCollider(engine::GameObject* vehicle);
    // Bodies under the vehicle, inactive included, other than its own and the camera mounts'.
    static std::vector<engine::Rigidbody*> GetRigids(engine::GameObject* vehicle);
    // Wheel colliders, inactive included, with no radius or 0.01 m of travel or less.
    static std::vector<engine::WheelCollider*> GetWheelColliders(engine::GameObject* vehicle);
    // Enabled sphere colliders, inactive objects included.
    static std::vector<engine::SphereCollider*> GetSphereColliders(engine::GameObject* vehicle);
    static std::vector<std::string> IncorrectConfiguration(const TorvaCarControllerV* vehicle);
    // Some mesh turned more than about 16 degrees from the vehicle.
    static bool HaveWrongAxis(engine::GameObject* vehicle, const std::vector<engine::MeshFilter*>& meshes);
    // Over the wheels in the car's active children: [0] some wheel powers, [1] steers, [2] brakes,
    // [3] takes the handbrake.
    static std::array<bool, 4> HaveWrongOverride(const TorvaCarControllerV* vehicle);
};
