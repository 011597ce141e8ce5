#pragma once
// The collision-damage record a car keeps in its `damage` field. On a hard enough contact it
// dents the car's meshes around the contact points, shifts (and may tear off) wheels, weakens
// the jointed body parts and breaks lamps; a repair (`repairNow`) eases everything back.
//
// A plain record, not a component: the controller binds it on the first damaging contact
// (Initialize, then OnCollision) and steps it every frame (UpdateRepair, then UpdateDamage).
// Until it is bound every step does nothing.
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshFilter.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarDamageData.h"
#include "game/TorvaCarController/Scripts/TorvaCarDetachablePart.h"

namespace engine {
class GameObject;
}  // namespace engine
class TorvaCarControllerV;
class TorvaCarControllerLight;

class TorvaCarDamage {
public:
    enum class DeformationMode { Accurate = 0, Fast = 1 };
    // One mesh's vertex positions (mesh space).
    struct originalMeshVerts {
        std::vector<engine::Vector3> meshVerts;
        ENGINE_FIELDS(meshVerts)
    };
    // One wheel's local pose.
    struct originalWheelPos {
        engine::Vector3 wheelPosition;
        engine::Quaternion wheelRotation = engine::Quaternion::identity();
        ENGINE_FIELDS(wheelPosition, wheelRotation)
    };

    TorvaCarDamage() = default;

    bool automaticInstallation = true;
    bool meshDeformation = true;
    DeformationMode deformationMode = DeformationMode::Accurate;
    int damageResolution = 100;
    // Layers whose contacts damage the car.
    engine::LayerMask damageFilter = engine::LayerMask::Everything();
    float randomizeVertices = 1.0f;
    float damageRadius = 0.5f;
    float damageMultiplier = 1.0f;
    float maximumDamage = 0.5f;
    float minimumCollisionImpulse = 0.5f;
    float minimumVertDistanceForDamagedMesh = 0.002f;
    // Index i belongs to meshFilters[i] (mesh data) or wheels[i] (wheel data).
    std::vector<originalMeshVerts> originalMeshData;
    std::vector<originalMeshVerts> damagedMeshData;
    std::vector<originalWheelPos> originalWheelData;
    std::vector<originalWheelPos> damagedWheelData;
    // Set by the car's Repair(): the record then repairs the car gradually.
    bool repairNow = false;
    bool repaired = true;
    bool deformingNow = false;
    bool deformed = true;
    float deformationTime = 0.0f;
    bool recalculateNormals = true;
    bool recalculateBounds = true;
    bool wheelDamage = true;
    float wheelDamageRadius = 1.0f;
    float wheelDamageMultiplier = 1.0f;
    bool wheelDetachment = true;
    bool lightDamage = true;
    float lightDamageRadius = 0.5f;
    // Kept with the car's values; lamps lose a fixed 10 per unit of impulse.
    float lightDamageMultiplier = 1.0f;
    bool partDamage = true;
    std::vector<engine::Ref<engine::MeshFilter>> meshFilters;
    std::vector<engine::Ref<TorvaCarDetachablePart>> detachableParts;
    std::vector<engine::Ref<TorvaCarControllerLight>> lights;
    std::vector<engine::Ref<TorvaCarControllerWheelCollider>> wheels;
    // The kept contact points of the last damaging collision.
    std::vector<engine::ContactPoint> contactPoints;
    TorvaCarDamageData damageData;

    // ---- binding and set-up ----
    // Binds the record to `car`; with automaticInstallation fills the four lists from the car.
    // Always sorts the parts into damageData.
    void Initialize(TorvaCarControllerV* car);
    TorvaCarControllerV* carController() const { return binding_.car.get(); }
    void GetMeshes(const std::vector<engine::MeshFilter*>& allMeshFilters);
    void GetLights(const std::vector<TorvaCarControllerLight*>& allLights);
    void GetParts(const std::vector<TorvaCarDetachablePart*>& allParts);
    void GetWheels(const std::vector<TorvaCarControllerWheelCollider*>& allWheels);
    // Take the undamaged and damaged snapshots (also done lazily by whatever needs them).
    void CheckMeshData();
    void CheckWheelData();

    // ---- collisions ----
    void OnCollision(const engine::Collision& collision);
    void DamageMesh(float impulse);
    void DamageWheel(float impulse);
    void DamagePart(float impulse);
    void DamageLight(float impulse);
    void DetachWheel(TorvaCarControllerWheelCollider* wheelCollider);

    // ---- per frame (repair first) ----
    void UpdateRepair();
    void UpdateDamage();

    // World position of the filter's mesh vertex nearest to `contactPoint` (the first of equal
    // distances); the transform's origin for a mesh without vertices.
    static engine::Vector3 NearestVertex(engine::Transform* trans, engine::MeshFilter* mf,
                                         engine::Vector3 contactPoint);

    // Loose wheel copies made by detachment that still exist; removed when the repair puts the
    // wheel back.
    const std::vector<engine::Ref<engine::GameObject>>& detachedWheelCopies() const { return debris_; }

    // JSON and copy support (the car template's values).
    template <class Self_, class Visitor_>
    static void VisitValues(Self_& self, Visitor_& v);
    void RemapRefs(const engine::RemapContext& ctx);

private:
    // The bound car. A copy of the record (a copied car) starts unbound.
    struct Binding {
        engine::Ref<TorvaCarControllerV> car;
        Binding() = default;
        Binding(const Binding&) {}
        Binding& operator=(const Binding&) { return *this; }
    };
    float EaseFactor() const;
    bool MeshSnapshotsFit() const;
    bool WheelSnapshotsFit() const;
    void RemoveDetachedWheelCopies();

    Binding binding_;
    std::vector<engine::Ref<engine::GameObject>> debris_;
};

namespace engine {
template <>
struct JsonTraits<TorvaCarDamage> {
    static Json Write(const TorvaCarDamage& v, WriteContext* ctx);
    static void Read(const Json& j, TorvaCarDamage& v, ReadContext& ctx);
};
}  // namespace engine
