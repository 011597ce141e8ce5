/*
 * Dents a car's meshes, shifts or tears off its wheels and strikes its parts and lights on impact,
 * then eases the damage back on repair. OnCollision scales the impulse, thins out the contacts and
 * passes both to the Damage methods; DamageMesh and DamageWheel write their displacements into
 * target snapshots. UpdateDamage moves the visible vertices and wheels toward those targets, and
 * UpdateRepair moves them back toward the originals. Snapshots are indexed like the component
 * lists and are retaken when the sizes stop matching. A car must be bound first, since collision,
 * damage and update methods return without one.
 */
#include "game/TorvaCarController/Scripts/TorvaCarDamage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsMesh.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerLight.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Wheel = TorvaCarControllerWheelCollider;

// ---- JSON and copies ---------------------------------------------------------------------------

template <class Self_, class Visitor_>
void TorvaCarDamage::VisitValues(Self_& self, Visitor_& v) {
    // This single field list serves JSON reading, JSON writing and reference remapping, so a field
    // added here joins all three.
    ENGINE_REFL_FOR_EACH(ENGINE_REFL_VISIT_ONE, automaticInstallation, meshDeformation, deformationMode,
                         damageResolution, damageFilter, randomizeVertices, damageRadius, damageMultiplier,
                         maximumDamage, minimumCollisionImpulse, minimumVertDistanceForDamagedMesh,
                         originalMeshData, damagedMeshData, originalWheelData, damagedWheelData, repairNow,
                         repaired, deformingNow, deformed, deformationTime, recalculateNormals,
                         recalculateBounds, wheelDamage, wheelDamageRadius, wheelDamageMultiplier,
                         wheelDetachment, lightDamage, lightDamageRadius, lightDamageMultiplier, partDamage,
                         meshFilters, detachableParts, lights, wheels)
}

void TorvaCarDamage::RemapRefs(const engine::RemapContext& ctx) {
    engine::detail::RemapVisitor v{&ctx};
    VisitValues(*this, v);
    // damageData is not in the shared field list, so its references are remapped one by one here.
    engine::RemapRefs(damageData.Hood, ctx);
    engine::RemapRefs(damageData.Trunk, ctx);
    engine::RemapRefs(damageData.Door, ctx);
    engine::RemapRefs(damageData.Bumper_F, ctx);
    engine::RemapRefs(damageData.Bumper_R, ctx);
}

namespace engine {
Json JsonTraits<TorvaCarDamage>::Write(const TorvaCarDamage& v, WriteContext* ctx) {
    Json o = Json::object();
    detail::WriteVisitor w{&o, ctx};
    TorvaCarDamage::VisitValues(v, w);
    return o;
}
void JsonTraits<TorvaCarDamage>::Read(const Json& j, TorvaCarDamage& v, ReadContext& ctx) {
    // A value that is not an object is reported and leaves `v` as it was.
    if (!j.is_object()) return ctx.Fail(std::string("expected an object, found ") + detail::JsonTypeName(j));
    detail::ReadVisitor r{&j, &ctx};
    TorvaCarDamage::VisitValues(v, r);
}
}  // namespace engine

// ---- binding and set-up ------------------------------------------------------------------------

void TorvaCarDamage::Initialize(TorvaCarControllerV* car) {
    binding_.car = car;
    // Automatic installation throws away lists filled by hand and rebuilds them from the car's
    // children; without it they stay as they are. No snapshot is taken here: that waits until the
    // first method that needs one.
    if (car && automaticInstallation) {
        const engine::Transform* wheelRoots[] = {
            car->FrontLeftWheelTransform.get(), car->FrontRightWheelTransform.get(),
            car->RearLeftWheelTransform.get(), car->RearRightWheelTransform.get()};
        meshFilters.clear();
        for (engine::MeshFilter* mf : car->GetComponentsInChildren<engine::MeshFilter>(true)) {
            if (!mf->sharedMesh) continue;
            if (!mf->sharedMesh->isReadable()) {
                engine::Log::Error(
                    "Not deformable mesh detected. Mesh of the " + mf->gameObject()->name() +
                    " isReadable is false; Read/Write must be enabled in import settings for this model!");
                continue;
            }
            bool onWheel = false;
            // Meshes below a wheel root stay out of the deformable list, because wheels are
            // displaced as a whole by DamageWheel.
            for (const engine::Transform* w : wheelRoots)
                if (w && mf->transform()->IsChildOf(w)) onWheel = true;
            if (onWheel) continue;
            meshFilters.push_back(mf);
        }
        lights.clear();
        for (auto* l : car->GetComponentsInChildren<TorvaCarControllerLight>(false)) lights.push_back(l);
        detachableParts.clear();
        for (auto* p : car->GetComponentsInChildren<TorvaCarDetachablePart>(false))
            detachableParts.push_back(p);
        wheels.clear();
        for (auto* w : car->GetComponentsInChildren<Wheel>(false)) wheels.push_back(w);
    }
    // Outside the branch, so that damageData also receives a part list that was filled by hand.
    damageData.GetParts(detachableParts);
}

void TorvaCarDamage::GetMeshes(const std::vector<engine::MeshFilter*>& allMeshFilters) {
    meshFilters.assign(allMeshFilters.begin(), allMeshFilters.end());
}
void TorvaCarDamage::GetLights(const std::vector<TorvaCarControllerLight*>& allLights) {
    lights.assign(allLights.begin(), allLights.end());
}
void TorvaCarDamage::GetParts(const std::vector<TorvaCarDetachablePart*>& allParts) {
    detachableParts.assign(allParts.begin(), allParts.end());
}
void TorvaCarDamage::GetWheels(const std::vector<Wheel*>& allWheels) {
    wheels.assign(allWheels.begin(), allWheels.end());
}

void TorvaCarDamage::CheckMeshData() {
    // The vertices at the time of this call become the undamaged shape that repair returns to, so
    // it has to run before the first dent. A filter that is null or has no mesh keeps an empty
    // entry, which holds the indexes in step with meshFilters.
    originalMeshData.assign(meshFilters.size(), {});
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        engine::MeshFilter* mf = meshFilters[i].get();
        if (mf && mf->sharedMesh) originalMeshData[i].meshVerts = mf->mesh()->vertices;
    }
    damagedMeshData = originalMeshData;
}

void TorvaCarDamage::CheckWheelData() {
    // Positions are taken relative to the parent, so driving the car does not change them. The
    // damaged copy restarts from the same values, which drops any displacement still waiting to be
    // shown.
    originalWheelData.assign(wheels.size(), {});
    for (size_t i = 0; i < wheels.size(); ++i) {
        if (Wheel* w = wheels[i].get()) {
            originalWheelData[i].wheelPosition = w->transform()->localPosition();
            originalWheelData[i].wheelRotation = w->transform()->localRotation();
        }
    }
    damagedWheelData = originalWheelData;
}

// The snapshots are indexed like the lists: a list replaced after the snapshots were taken
// must not be read past their end.
bool TorvaCarDamage::MeshSnapshotsFit() const {
    // Empty snapshots never fit, not even an empty list; a car without meshes just goes through
    // CheckMeshData again, which then has nothing to copy.
    return !originalMeshData.empty() && originalMeshData.size() == meshFilters.size() &&
           damagedMeshData.size() == meshFilters.size();
}
bool TorvaCarDamage::WheelSnapshotsFit() const {
    return !originalWheelData.empty() && originalWheelData.size() == wheels.size() &&
           damagedWheelData.size() == wheels.size();
}

// ---- collisions ----------------------------------------------------------------------------------

void TorvaCarDamage::OnCollision(const engine::Collision& collision) {
    TorvaCarControllerV* car = carController();
    if (!car || !car->useDamage) return;
    engine::GameObject* other = collision.gameObject;
    // Falls back to the collider's object when the collision names none; with neither, layer 0 is
    // tested against the filter.
    if (!other && collision.collider) other = collision.collider->gameObject();
    int layer = other ? other->layer() : 0;
    if (!engine::LayerInMask(layer, damageFilter)) return;

    // An impulse of 25000 becomes 2.5, and 100000 or more becomes 10. minimumCollisionImpulse is
    // compared with this scaled value, and a weaker hit drops to 0 and ends here. The negated test
    // also turns away a NaN.
    float impulse = collision.impulse.magnitude() / 10000.0f;
    if (impulse < minimumCollisionImpulse) impulse = 0.0f;
    if (impulse > 10.0f) impulse = 10.0f;
    if (!(impulse > 0.0f)) return;

    // A new hit cancels a running repair. deformingNow covers the whole deformation, while
    // deformed only says that the current pass is done; UpdateDamage does nothing unless the first
    // is set and the second cleared.
    repairNow = false;
    repaired = false;
    deformingNow = true;
    deformed = false;

    // A higher resolution keeps more contacts. At 60 the share is 60 / 20 / 6 = 0.5, so 6 - 2.5 =
    // 3.5 is cut to a step of 3 and contacts 0, 3, 6 and so on are kept. At 120 or above the step
    // is 1, at 0 it is 6. A step of 0 would keep the loop below from ending.
    int step =
        static_cast<int>(6.0f - 5.0f * Mathf::Clamp01(static_cast<float>(damageResolution) / 20.0f / 6.0f));
    if (step < 1) step = 1;
    contactPoints.clear();
    for (size_t i = 0; i < collision.contacts.size(); i += static_cast<size_t>(step))
        contactPoints.push_back(collision.contacts[i]);

    if (!meshFilters.empty() && meshDeformation) DamageMesh(impulse);
    if (!wheels.empty() && wheelDamage) DamageWheel(impulse);
    if (!detachableParts.empty() && partDamage) DamagePart(impulse);
    if (!lights.empty() && lightDamage) DamageLight(impulse);
}

Vector3 TorvaCarDamage::NearestVertex(engine::Transform* trans, engine::MeshFilter* mf,
                                      Vector3 contactPoint) {
    // Without a usable mesh the transform's own position stands in for the vertex, and without a
    // transform the world origin does.
    if (!trans) return Vector3::zero();
    if (!mf || !mf->sharedMesh) return trans->position();
    const std::vector<Vector3>& verts = mf->mesh()->vertices;
    if (verts.empty()) return trans->position();
    // The contact is brought into mesh space once, instead of taking each vertex out to world
    // space. Squared distances give the same order as real ones and save the roots.
    Vector3 local = trans->InverseTransformPoint(contactPoint);
    size_t best = 0;
    float bestDistance = Mathf::Infinity;
    for (size_t i = 0; i < verts.size(); ++i) {
        float d = (verts[i] - local).sqrMagnitude();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return trans->TransformPoint(verts[best]);
}

// Changes only the targets in damagedMeshData; the visible mesh follows in UpdateDamage. Contacts
// of one collision, and later collisions, therefore add up on the same targets.
void TorvaCarDamage::DamageMesh(float impulse) {
    TorvaCarControllerV* car = carController();
    if (!car) return;
    if (!MeshSnapshotsFit()) CheckMeshData();
    Vector3 carPosition = car->transform()->position();
    for (const engine::ContactPoint& contact : contactPoints) {
        Vector3 p = contact.point;
        for (size_t i = 0; i < meshFilters.size(); ++i) {
            engine::MeshFilter* mf = meshFilters[i].get();
            if (!mf || !mf->sharedMesh || !mf->gameObject()->activeInHierarchy()) continue;
            engine::Transform* t = mf->transform();
            // Passes over a mesh whose nearest visible vertex is out of reach, before any of its
            // targets is touched.
            if (Vector3::Distance(NearestVertex(t, mf, p), p) > damageRadius) continue;
            std::vector<Vector3>& damaged = damagedMeshData[i].meshVerts;
            const std::vector<Vector3>& original = originalMeshData[i].meshVerts;
            // Both snapshots are stored fields and can be loaded with different lengths;
            // original[j] below relies on them being equal.
            if (damaged.size() != original.size()) continue;
            // The direction runs from the car's position out to the contact, and the dent goes the
            // opposite way, inward. A contact almost at the car's position has no usable direction
            // and gives no push.
            Vector3 toContact = p - carPosition;
            Vector3 direction = toContact.magnitude() > 1e-5f ? toContact.normalized() : Vector3::zero();
            Vector3 localContact = t->InverseTransformPoint(p);
            for (size_t j = 0; j < damaged.size(); ++j) {
                Vector3& v = damaged[j];
                float d = (localContact - v).magnitude();
                if (d > damageRadius) continue;
                float rx = engine::Random::Range(-randomizeVertices, randomizeVertices);
                float ry = engine::Random::Range(-randomizeVertices, randomizeVertices);
                float rz = engine::Random::Range(-randomizeVertices, randomizeVertices);
                Quaternion tilt =
                    randomizeVertices > 0.0f ? Quaternion::Euler(rx, ry, rz) : Quaternion::identity();
                // The push fades linearly with distance. With impulse 2, radius 0.5, distance 0.25
                // and multiplier 1, falloff is 0.5, push is 1 and the offset is 0.1 long. The tilt
                // only turns the offset and leaves its length alone.
                float falloff = Mathf::Clamp01(d / damageRadius);
                float push = impulse * (1.0f - falloff);
                Vector3 offset = tilt * (-direction * push * damageMultiplier / 10.0f);
                // The offset is a world-space vector, so the vertex goes to world space and back;
                // added directly, it would point the wrong way on a rotated mesh.
                v = t->InverseTransformPoint(t->TransformPoint(v) + offset);
                // Limits the total shift from the original vertex rather than the shift of one
                // hit, so repeated crashes cannot push it further than maximumDamage. A value of 0
                // or less turns the limit off.
                if (maximumDamage > 0.0f) {
                    Vector3 fromOriginal = v - original[j];
                    if (fromOriginal.magnitude() > maximumDamage)
                        v = original[j] + fromOriginal.normalized() * maximumDamage;
                }
            }
        }
    }
}

void TorvaCarDamage::DamageWheel(float impulse) {
    TorvaCarControllerV* car = carController();
    if (!car) return;
    if (!WheelSnapshotsFit()) CheckWheelData();
    engine::Transform* carTransform = car->transform();
    Vector3 carPosition = carTransform->position();
    for (size_t i = 0; i < wheels.size(); ++i) {
        Wheel* wheel = wheels[i].get();
        if (!wheel || !wheel->gameObject()->activeInHierarchy()) continue;
        // A working copy of the target: it gathers the shifts of all contacts and is stored once
        // after the loop.
        Vector3 w = damagedWheelData[i].wheelPosition;
        for (const engine::ContactPoint& contact : contactPoints) {
            Vector3 p = contact.point;
            Vector3 toContact = p - carPosition;
            Vector3 direction = toContact.magnitude() > 1e-5f ? toContact.normalized() : Vector3::zero();
            engine::WheelCollider* collider = wheel->wheelCollider();
            Vector3 nearest = collider ? collider->ClosestPointOnBounds(p) : wheel->transform()->position();
            float d = Vector3::Distance(nearest, p);
            if (d >= wheelDamageRadius) continue;
            // Same linear fade as for vertices but a smaller scale: impulse 5 at half of
            // wheelDamageRadius with multiplier 1 moves the target 5 x 0.5 / 50 = 0.05.
            Vector3 world = carTransform->TransformPoint(w);
            world += -direction * impulse * (1.0f - Mathf::Clamp01(d / wheelDamageRadius)) *
                     wheelDamageMultiplier / 50.0f;
            w = carTransform->InverseTransformPoint(world);
            // A wheel comes off at half of maximumDamage, so a limit of 0.5 detaches it beyond
            // 0.25, and without a positive limit it stays on. DetachWheel switches the wheel
            // object off, so the activeSelf test keeps later contacts from detaching it again.
            if (maximumDamage > 0.0f && wheelDetachment && wheel->gameObject()->activeSelf() &&
                Vector3::Distance(w, originalWheelData[i].wheelPosition) > maximumDamage * 0.5f)
                DetachWheel(wheel);
        }
        damagedWheelData[i].wheelPosition = w;
    }
}

void TorvaCarDamage::DetachWheel(Wheel* wheelCollider) {
    TorvaCarControllerV* car = carController();
    if (!car || !wheelCollider || !wheelCollider->gameObject()->activeSelf()) return;
    // Switched off rather than destroyed, so that UpdateRepair can bring the same wheel back. This
    // happens even when there is no model to copy, and ESPBroken is set in that case too.
    wheelCollider->gameObject()->SetActive(false);
    engine::Transform* model = wheelCollider->wheelModel.get();
    if (model) {
        engine::GameObject* copy =
            engine::Instantiate(model->gameObject(), model->position(), model->rotation());
        copy->SetActive(true);
        copy->AddComponent<engine::Rigidbody>();
        engine::GameObject* holder = engine::GameObject::Create("Mesh Collider");
        holder->transform()->SetParent(copy->transform(), false);
        holder->transform()->set_position(TorvaCarGetBounds::GetBoundsCenter(copy->transform()));
        // A model without any mesh gets no collider rather than a failed look-up.
        if (engine::MeshFilter* biggest = TorvaCarGetBounds::GetBiggestMesh(copy->transform())) {
            if (biggest->sharedMesh) {
                // Vertices and triangle indices are copied into a separate physics shape, with the
                // unsigned indices cast to the int type it takes.
                auto shape = std::make_shared<engine::PhysicsMesh>();
                shape->vertices = biggest->sharedMesh->vertices;
                for (std::uint32_t index : biggest->sharedMesh->triangles())
                    shape->triangles.push_back(static_cast<int>(index));
                auto* collider = holder->AddComponent<engine::MeshCollider>();
                collider->convex = true;
                collider->set_sharedMesh(shape);
            }
        }
        // Remembered so that RemoveDetachedWheelCopies can destroy the loose wheel on repair.
        debris_.push_back(copy);
    }
    car->ESPBroken = true;
}

void TorvaCarDamage::DamagePart(float impulse) {
    if (!carController()) return;
    // Holds each struck part once, however many contacts reached it, so CheckJoint runs a single
    // time and sees the strength left after the whole collision.
    std::vector<TorvaCarDetachablePart*> hit;
    for (const engine::ContactPoint& contact : contactPoints) {
        Vector3 p = contact.point;
        for (const auto& ref : detachableParts) {
            TorvaCarDetachablePart* part = ref.get();
            if (!part || !part->gameObject()->activeInHierarchy() || part->broken) continue;
            bool lost = false;
            // With a collider the loss fades with distance: impulse 2 at half of damageRadius
            // costs 5 x 2 x 0.5 = 5 strength. Without one, a contact less than 1 unit from the
            // part's position costs the full 5 x impulse. Strength stops at 0.
            if (engine::Collider* c = part->partCollider.get()) {
                float d = Vector3::Distance(c->ClosestPointOnBounds(p), p);
                if (d <= damageRadius) {
                    part->strength = std::max(
                        0.0f, part->strength - 5.0f * impulse * (1.0f - Mathf::Clamp01(d / damageRadius)));
                    lost = true;
                }
            } else if (Vector3::Distance(part->transform()->position(), p) < 1.0f) {
                part->strength = std::max(0.0f, part->strength - 5.0f * impulse);
                lost = true;
            }
            if (lost && std::find(hit.begin(), hit.end(), part) == hit.end()) hit.push_back(part);
        }
    }
    for (TorvaCarDetachablePart* part : hit) part->CheckJoint();
}

void TorvaCarDamage::DamageLight(float impulse) {
    if (!carController()) return;
    // There is no fading here: a light takes the full impulse for each contact within
    // lightDamageRadius, so several close contacts strike it several times.
    for (const engine::ContactPoint& contact : contactPoints) {
        for (const auto& ref : lights) {
            TorvaCarControllerLight* light = ref.get();
            if (!light || !light->gameObject()->activeInHierarchy()) continue;
            if (Vector3::Distance(light->transform()->position(), contact.point) < lightDamageRadius)
                light->OnCollision(impulse);
        }
    }
}

// ---- per frame -------------------------------------------------------------------------------

// Share of the remaining distance covered this frame. Capped at the whole distance: a long
// frame (a load hitch) would otherwise overshoot the target and, past twice, diverge.
float TorvaCarDamage::EaseFactor() const {
    if (deformationMode == DeformationMode::Fast) return 1.0f;
    // A frame of 0.02 s covers a tenth of the remaining distance; the cap takes hold from 0.2 s
    // upward.
    return std::min(1.0f, 5.0f * engine::Time::deltaTime());
}

void TorvaCarDamage::UpdateDamage() {
    if (!carController()) return;
    if (!MeshSnapshotsFit()) CheckMeshData();
    if (deformingNow && !deformed) {
        // Marks this pass as done. Accurate mode clears the flag again below, so the next call
        // runs another pass.
        deformed = true;
        deformationTime += engine::Time::deltaTime();
        float k = EaseFactor();
        for (size_t i = 0; i < meshFilters.size(); ++i) {
            engine::MeshFilter* mf = meshFilters[i].get();
            if (!mf || !mf->sharedMesh) continue;
            std::shared_ptr<engine::Mesh> mesh = mf->mesh();
            const std::vector<Vector3>& target = damagedMeshData[i].meshVerts;
            // A mesh whose vertex count no longer matches its target is left alone, since the two
            // are paired by index.
            if (mesh->vertices.size() != target.size()) continue;
            for (size_t j = 0; j < target.size(); ++j)
                mesh->vertices[j] += (target[j] - mesh->vertices[j]) * k;
            mesh->MarkChanged();
            if (recalculateNormals) mesh->RecalculateNormals();
            if (recalculateBounds) mesh->RecalculateBounds();
        }
        // Wheel targets exist only once a wheel was hit (wheel damage may be switched off).
        if (WheelSnapshotsFit()) {
            for (size_t i = 0; i < wheels.size(); ++i) {
                Wheel* w = wheels[i].get();
                if (!w) continue;
                Vector3 current = w->transform()->localPosition();
                w->transform()->set_localPosition(current +
                                                  (damagedWheelData[i].wheelPosition - current) * k);
            }
        }
        // Accurate mode goes on easing until more than 1 second of frame time has been added up;
        // otherwise one pass ends the deformation, and in Fast mode that pass covers the full
        // distance. The timer is reset for the next hit.
        if (deformationMode == DeformationMode::Accurate && deformationTime <= 1.0f) {
            deformed = false;
        } else {
            deformingNow = false;
            deformationTime = 0.0f;
        }
    }
    // Runs on every call with a bound car, even when no deformation is in progress.
    damageData.CalculateDamage();
}

void TorvaCarDamage::UpdateRepair() {
    TorvaCarControllerV* car = carController();
    if (!car || repaired || !repairNow) return;
    if (!MeshSnapshotsFit()) CheckMeshData();
    if (!WheelSnapshotsFit()) CheckWheelData();
    // Taken as finished until a vertex, a wheel or a broken part below proves otherwise; repairNow
    // then stays set and the next call continues.
    repaired = true;
    float k = EaseFactor();
    for (size_t i = 0; i < meshFilters.size(); ++i) {
        engine::MeshFilter* mf = meshFilters[i].get();
        if (!mf || !mf->sharedMesh) continue;
        std::shared_ptr<engine::Mesh> mesh = mf->mesh();
        const std::vector<Vector3>& original = originalMeshData[i].meshVerts;
        if (mesh->vertices.size() != original.size()) continue;
        for (size_t j = 0; j < original.size(); ++j) {
            Vector3& v = mesh->vertices[j];
            v += (original[j] - v) * k;
            // Easing by a share of the remaining distance comes close to the original without
            // having to reach it exactly, so a tolerance decides when the repair is over.
            if (Vector3::Distance(v, original[j]) >= minimumVertDistanceForDamagedMesh) repaired = false;
        }
        // The targets follow the repaired shape, so a hit in the middle of a repair dents the mesh
        // as it is now instead of bringing back the old damage.
        damagedMeshData[i].meshVerts = mesh->vertices;
        mesh->MarkChanged();
        if (recalculateNormals) mesh->RecalculateNormals();
        if (recalculateBounds) mesh->RecalculateBounds();
    }
    for (size_t i = 0; i < wheels.size(); ++i) {
        Wheel* w = wheels[i].get();
        if (!w) continue;
        engine::Transform* t = w->transform();
        Vector3 target = originalWheelData[i].wheelPosition;
        Vector3 current = t->localPosition();
        current += (target - current) * k;
        if (Vector3::Distance(current, target) >= minimumVertDistanceForDamagedMesh) repaired = false;
        // As with the meshes, the target moves along, so a later hit starts from the repaired
        // position.
        damagedWheelData[i].wheelPosition = current;
        t->set_localPosition(current);
        t->set_localRotation(Quaternion::identity());
        // Undoes DetachWheel: the wheel object is switched on again and ESPBroken is cleared.
        if (!w->gameObject()->activeSelf()) w->gameObject()->SetActive(true);
        car->ESPBroken = false;
        w->Inflate();
    }
    // The original wheels are active again by now, so the loose copies go in the first repair
    // pass, even if the easing takes longer.
    RemoveDetachedWheelCopies();
    for (const auto& part : detachableParts)
        if (part) part->OnRepair();
    for (const auto& light : lights)
        if (light) light->OnRepair();
    // A part re-hung this frame is restored (strength, lock) by the next repair frame: the
    // repair is not over until that has happened.
    for (const auto& part : detachableParts)
        if (part && part->broken) repaired = false;
    if (repaired) repairNow = false;
}

void TorvaCarDamage::RemoveDetachedWheelCopies() {
    // A copy may already have been destroyed elsewhere, so empty references are skipped before the
    // list is cleared.
    for (const auto& copy : debris_)
        if (copy) engine::Object::Destroy(copy.get());
    debris_.clear();
}
