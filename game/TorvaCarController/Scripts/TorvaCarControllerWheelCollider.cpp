/*
 * Runs one wheel of a car: its tyre friction, slip, skid marks, particles, sounds, punctures and
 * visible model. Start builds the audio source, particle copies and model pivot; after that
 * FixedUpdate runs the physics passes in a fixed order and Update poses the model. The passes find
 * a ground entry from the material under the wheel and compare its slip limit with totalSlip, the
 * smoothed value they share. _wheelHit is a scratch field that each ground query overwrites.
 * Motor, brake and steering requests come in through the Apply methods, which may cut them before
 * they reach the wheel collider.
 */
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"
#include "game/TorvaCarController/Scripts/TorvaCarGroundMaterials.h"
#include "game/TorvaCarController/Scripts/TorvaSkidmarksManager.h"

using engine::GameObject;
using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Entry = TorvaCarGroundMaterials::GroundMaterialFrictions;

namespace {

// Compares the squared length, so a vector shorter than about 0.00001 counts as zero and no square
// root is needed.
bool IsZero(const Vector3& v) { return v.sqrMagnitude() < 1e-10f; }

// The ground entry at the wheel's current index; null only when the table is missing.
const Entry* GroundEntry(TorvaCarControllerWheelCollider* w) {
    TorvaCarGroundMaterials* grounds = TorvaCarGroundMaterials::Instance();
    if (!grounds) return nullptr;
    // Reading the index queries the ground again and overwrites _wheelHit, so a caller that needs
    // the hit must fetch it after this call or keep a copy.
    const Entry* e = grounds->Entry(w->GetGroundMaterialIndex());
    return e ? e : grounds->Entry(0);
}

engine::ParticleSystem* ParticlesOf(GameObject* go) {
    if (!go) return nullptr;
    // A system on the object itself wins over one found among its children.
    if (auto* ps = go->GetComponent<engine::ParticleSystem>()) return ps;
    return go->GetComponentInChildren<engine::ParticleSystem>(true);
}

}  // namespace

// ---- properties ----------------------------------------------------------------------------------

engine::WheelCollider* TorvaCarControllerWheelCollider::wheelCollider() {
    // Looked up on first use and kept; a failed lookup is tried again on the next call.
    if (!_wheelCollider) _wheelCollider = GetComponent<engine::WheelCollider>();
    return _wheelCollider.get();
}

TorvaCarControllerV* TorvaCarControllerWheelCollider::carController() {
    if (!_carController) _carController = GetComponentInParent<TorvaCarControllerV>(true);
    return _carController.get();
}

engine::Rigidbody* TorvaCarControllerWheelCollider::rigid() {
    if (!_rigid) {
        // The body comes from the car, so it stays null until the car is found.
        if (TorvaCarControllerV* car = carController()) _rigid = car->rigid();
    }
    return _rigid.get();
}

engine::WheelHit TorvaCarControllerWheelCollider::wheelHit() {
    // Cleared before the query so that a contact from an earlier step cannot pass for a current
    // one; in the air the result is a zeroed hit.
    _wheelHit = engine::WheelHit{};
    if (engine::WheelCollider* c = wheelCollider()) c->GetGroundHit(_wheelHit);
    return _wheelHit;
}

// Besides answering, this refreshes _wheelHit. Callers rely on that: they call it and then copy
// _wheelHit, which saves a second query.
bool TorvaCarControllerWheelCollider::isGrounded() {
    _wheelHit = engine::WheelHit{};
    engine::WheelCollider* c = wheelCollider();
    return c && c->GetGroundHit(_wheelHit);
}

std::shared_ptr<engine::AudioClip> TorvaCarControllerWheelCollider::deflateAudio() const {
    auto* s = TorvaCarSettings::Instance();
    return s ? s->wheelDeflateClip : nullptr;
}
std::shared_ptr<engine::AudioClip> TorvaCarControllerWheelCollider::inflateAudio() const {
    auto* s = TorvaCarSettings::Instance();
    return s ? s->wheelInflateClip : nullptr;
}
std::shared_ptr<engine::AudioClip> TorvaCarControllerWheelCollider::flatAudio() const {
    auto* s = TorvaCarSettings::Instance();
    return s ? s->wheelFlatClip : nullptr;
}
// Gives the system on the object held by the settings, not this wheel's own copy, which Deflate
// stores in _wheelDeflateParticles.
engine::ParticleSystem* TorvaCarControllerWheelCollider::wheelDeflateParticles() const {
    auto* s = TorvaCarSettings::Instance();
    return s ? ParticlesOf(s->wheelDeflateParticles.get()) : nullptr;
}

bool TorvaCarControllerWheelCollider::HasContact(const engine::WheelHit& hit, bool grounded) const {
    return grounded && !IsZero(hit.point);
}

// The side is read from the sign of x relative to the parent transform; a wheel at exactly zero
// counts as right.
bool TorvaCarControllerWheelCollider::IsLeftSide() const { return transform()->localPosition().x < 0.0f; }

bool TorvaCarControllerWheelCollider::IsFrontWheel() {
    TorvaCarControllerV* car = carController();
    // Decided by which slot of the car holds this wheel, not by where it sits, so a wheel outside
    // the two front slots counts as not front.
    return car && (car->FrontLeftWheelCollider.get() == this || car->FrontRightWheelCollider.get() == this);
}

// ---- lifecycle -----------------------------------------------------------------------------------

void TorvaCarControllerWheelCollider::Start() {
    TorvaCarControllerV* car = carController();
    if (!car) return;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();

    // The list includes this wheel too, and IsSkidding walks it. Clearing first keeps a repeated
    // call from adding duplicates.
    allWheelColliders.clear();
    for (auto* w : car->GetComponentsInChildren<TorvaCarControllerWheelCollider>(true)) allWheelColliders.push_back(w);

    CheckBehavior();

    // The wheel's mass follows the body's: a 1500 kg car gets wheels of 100 kg.
    if (settings && settings->useFixedWheelColliders && wheelCollider() && rigid())
        wheelCollider()->mass = rigid()->mass / 15.0f;

    audioSource = NewAudioSource(settings ? settings->audioMixer : nullptr, car->gameObject(),
                                 "Skid Sound AudioSource", 5.0f, 50.0f, 0.0f, audioClip, true, true, false);
    // The source is created with the car's object, so it is moved to the wheel for the skid to be
    // heard from there.
    if (audioSource) audioSource->transform()->set_position(transform()->position());

    allWheelParticles.clear();
    TorvaCarGroundMaterials* grounds = TorvaCarGroundMaterials::Instance();
    if (grounds && !(settings && settings->dontUseAnyParticleEffects)) {
        for (const Entry& e : grounds->frictions) {
            // An entry without particles keeps its slot, so slot i still belongs to entry i.
            GameObject* original = e.groundParticles.get();
            engine::ParticleSystem* ps = nullptr;
            if (original) {
                GameObject* copy = engine::Instantiate(original, transform()->position(), transform()->rotation());
                ps = ParticlesOf(copy);
                if (ps) {
                    // Emission starts off; Particles() turns it on once the wheel slips on the
                    // matching ground.
                    ps->emission.enabled = false;
                    emission = ps;
                }
                // Done even when the copy holds no particle system, so the copy still follows the
                // wheel.
                copy->transform()->SetParent(transform(), true);
                copy->transform()->set_localPosition(Vector3::zero());
                copy->transform()->set_localRotation(Quaternion::identity());
            }
            allWheelParticles.push_back(ps);
        }
    }

    if (engine::Transform* model = wheelModel.get()) {
        // The pivot is slotted in between the model and its former parent, so the model's parent
        // has to be read before the model is moved under the pivot.
        GameObject* pivot = GameObject::Create("Pivot_" + model->name());
        pivot->transform()->SetPositionAndRotation(TorvaCarGetBounds::GetBoundsCenter(model), transform()->rotation());
        pivot->transform()->SetParent(model->parent(), true);
        model->SetParent(pivot->transform(), true);
        model->set_localPosition(Vector3::zero());
        // From here on wheelModel means the pivot: WheelAlign poses it, OnEnable and OnDisable
        // switch it, and the mesh follows as its child.
        wheelModel = pivot->transform();
    }

    // Default roles by axle: the front pair steers and brakes in full, the rear pair takes the
    // handbrake and half the braking. With overrideAllWheels set, the values already on the wheel
    // stand. canPower is settled in FixedUpdate instead.
    if (!car->overrideAllWheels) {
        if (car->FrontLeftWheelCollider.get() == this || car->FrontRightWheelCollider.get() == this) {
            canSteer = true;
            canBrake = true;
            brakingMultiplier = 1.0f;
        }
        if (car->RearLeftWheelCollider.get() == this || car->RearRightWheelCollider.get() == this) {
            canHandbrake = true;
            canBrake = true;
            brakingMultiplier = 0.5f;
        }
    }
}

// Loads the friction curves from the collider, lays the active behavior's slip points over them if
// there is one, and writes them back. Without a collider it changes nothing.
void TorvaCarControllerWheelCollider::CheckBehavior() {
    engine::WheelCollider* c = wheelCollider();
    if (!c) return;
    forwardFrictionCurve = c->forwardFriction;
    sidewaysFrictionCurve = c->sidewaysFriction;
    TorvaCarControllerV* car = carController();
    if (car && car->ActiveBehavior) {
        const auto* p = car->ActiveBehavior;
        forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, p->forwardExtremumSlip, p->forwardExtremumValue,
                                                 p->forwardAsymptoteSlip, p->forwardAsymptoteValue);
        sidewaysFrictionCurve =
            SetFrictionCurves(sidewaysFrictionCurve, p->sidewaysExtremumSlip, p->sidewaysExtremumValue,
                              p->sidewaysAsymptoteSlip, p->sidewaysAsymptoteValue);
    }
    c->forwardFriction = forwardFrictionCurve;
    c->sidewaysFriction = sidewaysFrictionCurve;
    // These copies are the base that Drift works from. Because it starts from them on each step,
    // its offsets do not pile up in the curves.
    forwardFrictionCurve_Org = c->forwardFriction;
    sidewaysFrictionCurve_Org = c->sidewaysFriction;
}

void TorvaCarControllerWheelCollider::OnEnable() {
    if (wheelModel && !wheelModel->gameObject()->activeSelf()) wheelModel->gameObject()->SetActive(true);
    if (engine::WheelCollider* c = wheelCollider()) {
        // Torque and steering are cleared so that the wheel does not resume with a command left
        // from before it was switched off.
        c->motorTorque = 0.0f;
        c->brakeTorque = 0.0f;
        c->steerAngle = 0.0f;
    }
}

void TorvaCarControllerWheelCollider::OnDisable() {
    if (wheelModel) wheelModel->gameObject()->SetActive(false);
    // Other wheels read totalSlip through IsSkidding, so a value left here would keep the car
    // skidding on account of a disabled wheel.
    wheelSlipAmountForward = 0.0f;
    wheelSlipAmountSideways = 0.0f;
    totalSlip = 0.0f;
    if (audioSource) {
        audioSource->set_volume(0.0f);
        audioSource->Stop();
    }
    if (engine::WheelCollider* c = wheelCollider()) {
        c->motorTorque = 0.0f;
        c->brakeTorque = 0.0f;
        c->steerAngle = 0.0f;
    }
}

void TorvaCarControllerWheelCollider::Update() {
    TorvaCarControllerV* car = carController();
    if (car && car->enabled() && alignWheel) WheelAlign();
}

// Poses the visible wheel from the collider. Spin is summed here from rpm, where rpm times 6 is
// degrees per second: 600 rpm gives 3600, or 72 degrees in a 0.02 s frame.
void TorvaCarControllerWheelCollider::WheelAlign() {
    engine::Transform* model = wheelModel.get();
    if (!model) {
        // Once per wheel: a missing model is a template fault, not news every frame.
        if (!warnedMissingModel_) {
            warnedMissingModel_ = true;
            TorvaCarControllerV* car = carController();
            engine::Log::Warning(name() + " wheel of the " + (car ? car->name() : std::string()) +
                                 " is missing wheel model. This wheel is disabled");
        }
        return;
    }
    engine::WheelCollider* c = wheelCollider();
    if (!c) return;
    // The model takes its position from this pose, while its rotation is put together below from
    // RotationValue and the steering angle.
    c->GetWorldPose(wheelPosition, wheelRotation);
    // Kept within one turn so the spin keeps its precision however long the car drives.
    RotationValue = std::fmod(RotationValue + c->rpm() * 6.0f * engine::Time::deltaTime(), 360.0f);

    engine::Transform* t = transform();
    model->SetPositionAndRotation(wheelPosition,
                                  t->rotation() * Quaternion::Euler(RotationValue, c->steerAngle, 0.0f));
    bool left = IsLeftSide();
    // A positive value moves the wheel towards the car's middle and a negative one outwards,
    // mirrored by side. An offset of 0.05 shifts it 0.025 inwards, and 0.1 shifts it 0.025
    // outwards.
    float inboard = 0.075f - wheelOffset;
    model->set_position(model->position() + t->right() * (left ? inboard : -inboard));
    // Turning about the model's own position tilts it without moving it. The sign flips by side so
    // that one camber value leans both wheels symmetrically.
    model->RotateAround(model->position(), t->forward(), left ? -camber : camber);
    model->RotateAround(model->position(), t->right(), left ? -caster : caster);
}

void TorvaCarControllerWheelCollider::EnableParticles(bool enable) {
    // Acts on slot 0 alone, which belongs to ground entry 0. Particles() writes the same flag on
    // its next pass, so a value set here is short-lived while that pass runs.
    if (allWheelParticles.empty() || !allWheelParticles[0]) return;
    allWheelParticles[0]->emission.enabled = enable;
}

// ---- physics step ----------------------------------------------------------------------------------

void TorvaCarControllerWheelCollider::FixedUpdate() {
    TorvaCarControllerV* car = carController();
    engine::WheelCollider* c = wheelCollider();
    // Without its settings or ground table the car stays still (each is reported once).
    if (!car || !c || !TorvaCarSettings::Instance() || !TorvaCarGroundMaterials::Instance()) return;

    // Rim distance per minute turned into km/h, with reverse rolling held at zero. A radius of
    // 0.35 at 1000 rpm gives 0.35 * 6.28 * 1000 * 60 / 1000, about 132.
    wheelRPM2Speed = Mathf::Max(0.0f, c->radius * 6.28f * c->rpm() * 60.0f / 1000.0f);

    // Worked out again on each step, so a change of drive type takes effect while driving.
    if (!car->overrideAllWheels) {
        switch (car->wheelTypeChoise) {
            case TorvaCarControllerV::WheelType::FWD:
                canPower = car->FrontLeftWheelCollider.get() == this || car->FrontRightWheelCollider.get() == this;
                break;
            case TorvaCarControllerV::WheelType::RWD:
                canPower = car->RearLeftWheelCollider.get() == this || car->RearRightWheelCollider.get() == this;
                break;
            case TorvaCarControllerV::WheelType::AWD:
            case TorvaCarControllerV::WheelType::BIASED:
                canPower = true;
                break;
        }
    }

    // The order matters: Frictions picks the clip and volume that Audio plays, and TotalSlip must
    // update totalSlip before SkidMarks, Particles and Audio compare it with the ground's limit.
    Frictions();
    TotalSlip();
    SkidMarks();
    Particles();
    Audio();
    CheckDeflate();
    StabilityBraking();
}

// Rebuilds the friction curves for the ground under the wheel and hands them to the collider. The
// car and collider are used without a check because FixedUpdate has already returned if either is
// missing; another caller must ensure the same.
void TorvaCarControllerWheelCollider::Frictions() {
    TorvaCarControllerV* car = carController();
    engine::WheelCollider* c = wheelCollider();
    const Entry* g = GroundEntry(this);
    if (!g) return;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();

    // A handbrake pulled past 0.75 takes a quarter of the sideways grip from the wheels it acts
    // on, which lets the tail slide.
    float h = canHandbrake && car->handbrakeInput > 0.75f ? 0.75f : 1.0f;
    forwardFrictionCurve.stiffness = g->forwardStiffness;
    sidewaysFrictionCurve.stiffness = h * g->sidewaysStiffness * tractionHelpedSidewaysStiffness;

    bool grounded = isGrounded();
    if (deflated) {
        // Stiffness was set afresh from the ground entry just above, so the flat-tyre factor
        // applies once per step and does not compound.
        forwardFrictionCurve.stiffness *= deflatedStiffnessMultiplier;
        sidewaysFrictionCurve.stiffness *= deflatedStiffnessMultiplier;
        // The rumble source is made on the first flat step and then reused for later punctures.
        if (!flatSource) {
            auto clip = settings ? settings->wheelFlatClip : nullptr;
            // Without the clip the rumble still gets a name of its own.
            std::string sourceName = clip ? clip->name : std::string("Wheel Flat AudioSource");
            flatSource = NewAudioSource(gameObject(), sourceName, 1.0f, 15.0f, 0.5f, clip, true, false, false);
        }
        if (flatSource) {
            // Loudness follows wheel speed: 400 rpm gives 0.4, 1000 rpm or more gives 1, and a
            // wheel off the ground is silent.
            flatSource->set_volume(Mathf::Min(Mathf::Abs(c->rpm() * 0.001f), 1.0f) * (grounded ? 1.0f : 0.0f));
            if (!flatSource->isPlaying()) flatSource->Play();
        }
    } else if (flatSource && flatSource->isPlaying()) {
        flatSource->Stop();
    }

    // The particles exist once Deflate has made them. They need forward rolling above 100 rpm, so
    // a slow or reversing flat tyre emits none.
    if (_wheelDeflateParticles)
        _wheelDeflateParticles->emission.enabled = deflated && c->rpm() > 100.0f && grounded;

    // Must come before the curves are assigned, since the collider receives whatever they hold at
    // that point. Drift alters extremum and asymptote values and leaves stiffness alone.
    if (car->ActiveBehavior && car->ActiveBehavior->applyExternalWheelFrictions) Drift();

    c->forwardFriction = forwardFrictionCurve;
    c->sidewaysFriction = sidewaysFrictionCurve;
    c->wheelDampingRate = g->damp;
    // Kept for Audio, which runs later in the same step.
    audioClip = g->groundSound;
    audioVolume = g->volume;
}

// Reshapes the curves as the car slides sideways, starting from the _Org curves and clamping to
// the limits. With 5 m/s of sideways speed and 0.15 forward slip, a is 0.25 + 0.15 = 0.4: both
// peaks drop by 0.4, the forward asymptote rises by 0.2 and the sideways one falls by 0.2, before
// clamping.
void TorvaCarControllerWheelCollider::Drift() {
    TorvaCarControllerV* car = carController();
    engine::Rigidbody* body = rigid();
    if (!body) return;
    float v = transform()->InverseTransformDirection(body->velocity()).x;
    float a = v * v / 100.0f;
    engine::WheelHit hit = wheelHit();
    // Only positive forward slip adds to the effect; negative slip leaves a at the sideways part.
    if (hit.forwardSlip > 0.0f) a += Mathf::Abs(hit.forwardSlip);

    // Driven rear wheels of a rear-drive car keep the full forward minimum, while other wheels may
    // drop to half of it.
    bool rwdRear = car->wheelTypeChoise == TorvaCarControllerV::WheelType::RWD && !IsFrontWheel();
    float lo = rwdRear ? minForwardStiffness : minForwardStiffness * 0.5f;

    forwardFrictionCurve.extremumValue =
        Mathf::Clamp(forwardFrictionCurve_Org.extremumValue - a, lo, maxForwardStiffness);
    forwardFrictionCurve.asymptoteValue =
        Mathf::Clamp(forwardFrictionCurve_Org.asymptoteValue + a * 0.5f, lo, maxForwardStiffness);
    sidewaysFrictionCurve.extremumValue =
        Mathf::Clamp(sidewaysFrictionCurve_Org.extremumValue - a, minSidewaysStiffness, maxSidewaysStiffness);
    sidewaysFrictionCurve.asymptoteValue = Mathf::Clamp(sidewaysFrictionCurve_Org.asymptoteValue - a * 0.5f,
                                                        minSidewaysStiffness, maxSidewaysStiffness);
}

void TorvaCarControllerWheelCollider::TotalSlip() {
    bool grounded = isGrounded();
    engine::WheelHit hit = _wheelHit;
    if (!HasContact(hit, grounded)) {
        // A wheel in the air reports no slip, but totalSlip fades out through the smoothing below
        // instead of dropping at once.
        wheelSlipAmountForward = 0.0f;
        wheelSlipAmountSideways = 0.0f;
    } else {
        wheelSlipAmountForward = hit.forwardSlip;
        wheelSlipAmountSideways = hit.sidewaysSlip;
    }
    float mean = (Mathf::Abs(wheelSlipAmountSideways) + Mathf::Abs(wheelSlipAmountForward)) / 2.0f;
    // Moves part of the way to the new mean. At a 0.02 s step the factor is 0.2, so a jump from 0
    // to 0.5 reads 0.1, then 0.18. The clamp stops long steps from overshooting.
    totalSlip = totalSlip + (mean - totalSlip) * Mathf::Clamp01(engine::Time::fixedDeltaTime() * 10.0f);
}

void TorvaCarControllerWheelCollider::SkidMarks() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (!drawSkid || !settings || settings->dontUseSkidmarks) return;
    const Entry* g = GroundEntry(this);
    engine::Rigidbody* body = rigid();
    if (!g || !body) return;

    bool grounded = isGrounded();
    // A copy is needed because GetGroundMaterialIndex below overwrites _wheelHit.
    engine::WheelHit hit = _wheelHit;
    Vector3 velocity = body->velocity();
    // The mark is laid where the contact will be one step later at the body's present velocity.
    Vector3 s = hit.point + velocity * engine::Time::fixedDeltaTime();
    bool lay = totalSlip > g->slip && velocity.magnitude() > 1.0f && grounded && !IsZero(hit.normal) &&
               !IsZero(hit.point) && Mathf::Abs(s.z) > 1.0f && Mathf::Abs(s.x) > 1.0f && !IsZero(s);
    if (!lay) {
        // Forgetting the index ends the strip, so the next mark starts a new one and is not joined
        // across the gap.
        lastSkidmark = -1;
        return;
    }
    // The returned index goes back in on the next step, which links consecutive marks.
    lastSkidmark = TorvaSkidmarksManager::Instance()->AddSkidMark(s, hit.normal, totalSlip, wheelWidth, lastSkidmark,
                                                                  GetGroundMaterialIndex());
}

void TorvaCarControllerWheelCollider::Particles() {
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (!settings || settings->dontUseAnyParticleEffects) return;
    const Entry* g = GroundEntry(this);
    if (!g) return;
    // Read before the hit is fetched, as it queries the ground itself.
    int ground = GetGroundMaterialIndex();
    bool grounded = isGrounded();
    engine::WheelHit hit = _wheelHit;
    bool contact = HasContact(hit, grounded);
    for (size_t i = 0; i < allWheelParticles.size(); ++i) {
        engine::ParticleSystem* ps = allWheelParticles[i].get();
        if (!ps) continue;
        // Slots line up with ground entries, so just the system of the present ground can emit;
        // the rest are switched off in the same pass, which also handles a change of surface.
        ps->emission.enabled = totalSlip > g->slip && static_cast<int>(i) == ground;
        // Set slightly above the contact point. Without contact the system keeps its place
        // relative to the wheel.
        if (contact) ps->transform()->set_position(hit.point + transform()->up() * 0.05f);
    }
}

void TorvaCarControllerWheelCollider::Audio() {
    TorvaCarControllerV* car = carController();
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    const Entry* g = GroundEntry(this);
    engine::Rigidbody* body = rigid();
    if (!g || !body) return;
    float carSpeed = body->velocity().magnitude();

    if (engine::AudioSource* src = audioSource.get()) {
        if (totalSlip > g->slip) {
            // The clip is swapped when the ground changes, and the check avoids resetting the same
            // clip on each step.
            if (src->clip() != audioClip) src->set_clip(audioClip);
            if (!src->isPlaying()) src->Play();
            if (carSpeed > 1.0f) {
                // Slip 0.6 with a ground volume of 0.5 gives volume 0.3 and pitch 0.94, so louder
                // skids sound slightly lower.
                float volume = Mathf::Clamp01(totalSlip) * audioVolume;
                src->set_volume(volume);
                src->set_pitch(1.0f - 0.2f * Mathf::Clamp01(volume));
            } else {
                // Below walking pace the source keeps playing but is muted, so it can come back
                // without a restart.
                src->set_volume(0.0f);
            }
        } else {
            src->set_volume(0.0f);
            if (src->isPlaying()) src->Stop();
        }
    }

    float load = wheelHit().force;
    // The rise in load since the last physics step. In the air the force reads zero, so a landing
    // counts its whole load as the bump. A rise of 6500 passes the 5000 limit and gives (6500 -
    // 5000) / 3000 = 0.5 for the sound.
    bumpForce = load - oldForce;
    if (bumpForce >= 5000.0f) {
        auto* bump = NewAudioSource(settings ? settings->audioMixer : nullptr, car->gameObject(),
                                    "Bump Sound AudioSource", 5.0f, 50.0f, (bumpForce - 5000.0f) / 3000.0f,
                                    settings ? settings->bumpClip : nullptr, false, true, true);
        if (bump) bump->set_pitch(engine::Random::Range(0.9f, 1.1f));
    }
    oldForce = wheelHit().force;
}

// Looks for an entry that matches the contact's material exactly, with no fallback to entry 0, so
// unlisted ground cannot puncture a tyre. Repeated matches do no harm because Deflate ignores a
// flat wheel.
void TorvaCarControllerWheelCollider::CheckDeflate() {
    TorvaCarGroundMaterials* grounds = TorvaCarGroundMaterials::Instance();
    if (!grounds) return;
    bool grounded = isGrounded();
    engine::WheelHit hit = _wheelHit;
    if (!HasContact(hit, grounded) || !hit.collider) return;
    for (const Entry& e : grounds->frictions)
        if (e.groundMaterial == hit.collider->sharedMaterial && e.deflate) Deflate();
}

void TorvaCarControllerWheelCollider::StabilityBraking() {
    TorvaCarControllerV* car = carController();
    // Stands aside once the driver brakes or pulls the handbrake to half or more, so it does not
    // overwrite that torque.
    if (!car->enabled() || !car->ESP || car->brakeInput >= 0.5f || car->handbrakeInput >= 0.5f) return;
    float torque = car->brakeTorque * car->ESPStrength;
    if (car->underSteering) {
        // The sign of the slip chooses the side. With brakeTorque 2000, ESPStrength 0.5 and
        // rearSlip -0.3, the left wheel is asked for 300 and the right for 0. Understeer brakes
        // the front pair by rear slip; oversteer below brakes the rear pair by front slip.
        if (car->FrontLeftWheelCollider) car->FrontLeftWheelCollider->ApplyBrakeTorque(torque * Mathf::Max(0.0f, -car->rearSlip));
        if (car->FrontRightWheelCollider) car->FrontRightWheelCollider->ApplyBrakeTorque(torque * Mathf::Max(0.0f, car->rearSlip));
    }
    if (car->overSteering) {
        if (car->RearLeftWheelCollider) car->RearLeftWheelCollider->ApplyBrakeTorque(torque * Mathf::Max(0.0f, -car->frontSlip));
        if (car->RearRightWheelCollider) car->RearRightWheelCollider->ApplyBrakeTorque(torque * Mathf::Max(0.0f, car->frontSlip));
    }
}

// ---- flat tyres ------------------------------------------------------------------------------------

void TorvaCarControllerWheelCollider::Deflate() {
    // A wheel that is already flat is left alone, so the sound and the push below happen once per
    // puncture.
    if (deflated) return;
    engine::WheelCollider* c = wheelCollider();
    if (!c) return;
    deflated = true;
    // -1 means the full radius has not been stored yet. Keeping the first one makes later
    // punctures scale from it: 0.4 with a multiplier of 0.8 gives 0.32 each time, and Inflate can
    // restore 0.4.
    if (defRadius == -1.0f) defRadius = c->radius;
    c->radius = deflateRadiusMultiplier * defRadius;

    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->wheelDeflateClip)
        NewAudioSource(gameObject(), settings->wheelDeflateClip->name, 5.0f, 50.0f, 1.0f, settings->wheelDeflateClip,
                       false, true, true);

    // The copy is made on the first puncture and kept; Frictions switches its emission from then
    // on.
    if (!_wheelDeflateParticles && settings) {
        if (GameObject* original = settings->wheelDeflateParticles.get()) {
            GameObject* copy = engine::Instantiate(original, transform()->position(), transform()->rotation());
            _wheelDeflateParticles = ParticlesOf(copy);
            copy->transform()->SetParent(transform(), true);
            copy->transform()->set_localPosition(Vector3(0.0f, -0.2f, 0.0f));
            copy->transform()->set_localRotation(Quaternion::identity());
        }
    }

    // A random sideways push of up to 30 either way. Acceleration mode makes it independent of the
    // car's mass, and applying it at the wheel also turns the body.
    if (engine::Rigidbody* body = rigid())
        body->AddForceAtPosition(transform()->right() * engine::Random::Range(-1.0f, 1.0f) * 30.0f,
                                 transform()->position(), engine::ForceMode::Acceleration);
}

// Restores the stored radius. Grip, rumble and particles need no work here, because Frictions
// reads the deflated flag on its next pass.
void TorvaCarControllerWheelCollider::Inflate() {
    if (!deflated) return;
    deflated = false;
    engine::WheelCollider* c = wheelCollider();
    if (c && defRadius != -1.0f) c->radius = defRadius;
    TorvaCarSettings* settings = TorvaCarSettings::Instance();
    if (settings && settings->wheelInflateClip)
        NewAudioSource(gameObject(), settings->wheelInflateClip->name, 5.0f, 50.0f, 1.0f, settings->wheelInflateClip,
                       false, true, true);
}

// ---- requests from the controller ---------------------------------------------------------------------

void TorvaCarControllerWheelCollider::ApplyMotorTorque(float torque) {
    TorvaCarControllerV* car = carController();
    engine::WheelCollider* c = wheelCollider();
    if (!car || !c) return;
    const Entry* g = GroundEntry(this);
    if (car->TCS && g) {
        float rpm = c->rpm();
        // A nearly still wheel is exempt, so traction control cannot hold back a start from rest.
        if (Mathf::Abs(rpm) < 1.0f || Mathf::Abs(wheelSlipAmountForward) <= g->slip) {
            // The flag lives on the car and is shared, so it shows the result of the last wheel
            // that wrote it.
            car->TCSAct = false;
        } else {
            car->TCSAct = true;
            float s = Mathf::Abs(wheelSlipAmountForward);
            float k = car->TCSStrength;
            float t = torque - s * torque * k;
            if (rpm > 1.0f) {
                t = t - Mathf::Max(t * s * k, 0.0f);
                // The cut may reach zero but not change direction; the other branch caps at zero
                // from below for a wheel rolling backwards.
                if (t < 0.0f) t = 0.0f;
            } else {
                t = Mathf::Min(t + Mathf::Max(s * (-t) * k, 0.0f), 0.0f);
            }
            torque = t;
        }
    }
    if (CheckOvertorque()) torque = 0.0f;
    // Requests of size 1 or less count as none, so tiny leftovers do not creep the car.
    c->motorTorque = Mathf::Abs(torque) > 1.0f ? torque : 0.0f;
}

// True means drive must be cut, which includes having no car and a stopped engine.
bool TorvaCarControllerWheelCollider::CheckOvertorque() {
    TorvaCarControllerV* car = carController();
    if (!car) return true;
    if (car->speed > car->maxspeed) return true;
    if (!car->gears.empty()) {
        // The gear is clamped to the list, so -1 reads gear 0 and 7 of six gears reads gear 5. The
        // gear limit needs both road speed and engine speed to be over.
        int i = Mathf::Clamp(car->currentGear, 0, static_cast<int>(car->gears.size()) - 1);
        if (car->speed > static_cast<float>(car->gears[static_cast<size_t>(i)].maxSpeed) &&
            car->engineRPM > car->maxEngineRPM)
            return true;
    }
    return !car->engineRunning;
}

void TorvaCarControllerWheelCollider::ApplyBrakeTorque(float torque) {
    TorvaCarControllerV* car = carController();
    engine::WheelCollider* c = wheelCollider();
    if (!car || !c) return;
    // A handbrake above 0.1 bypasses this block so that the wheel can lock, and ABSAct then keeps
    // its earlier value.
    if (car->ABS && car->handbrakeInput <= 0.1f) {
        float f = wheelHit().forwardSlip;
        // Torque of 1 or more clamps to 1, so in practice slip alone is tested: torque 1500 with
        // slip 0.4 against a threshold of 0.35 releases the brake for this call.
        if (Mathf::Clamp01(torque) * Mathf::Abs(f) >= car->ABSThreshold) {
            car->ABSAct = true;
            torque = 0.0f;
        } else {
            car->ABSAct = false;
        }
    }
    c->brakeTorque = Mathf::Abs(torque) > 1.0f ? torque : 0.0f;
}

void TorvaCarControllerWheelCollider::ApplySteering(float steerInput, float angle) {
    engine::WheelCollider* c = wheelCollider();
    if (!c) return;
    bool left = IsLeftSide();
    // Converts the angle to radians and scales it. For angle 40 and full right input k is about
    // 1.78, which turns the left wheel about 36.8 degrees and the right about 46.1: the inner
    // wheel turns more because it follows the tighter circle.
    float k = angle * 0.017453292f * 2.55f;
    float steer = 0.0f;
    if (steerInput > 0.0f) steer = steerInput * k * (left ? 20.695452f : 25.906507f);
    else if (steerInput < 0.0f) steer = steerInput * k * (left ? 25.906507f : 20.695452f);
    // Toe is mirrored by side and still applies with no steering input.
    steer += left ? toe : -toe;
    c->steerAngle = steer;
}

// Tests the listed wheels against the slip limit of the ground under this wheel, not the ground
// under each of them.
bool TorvaCarControllerWheelCollider::IsSkidding() {
    const Entry* g = GroundEntry(this);
    if (!g) return false;
    for (const auto& w : allWheelColliders)
        if (w && w->totalSlip > g->slip) return true;
    return false;
}

engine::WheelFrictionCurve TorvaCarControllerWheelCollider::SetFrictionCurves(engine::WheelFrictionCurve curve,
                                                                              float extremumSlip,
                                                                              float extremumValue,
                                                                              float asymptoteSlip,
                                                                              float asymptoteValue) {
    // The curve came in by value, so the caller's own is untouched, and fields not set here, such
    // as stiffness, carry over.
    curve.extremumSlip = extremumSlip;
    curve.extremumValue = extremumValue;
    curve.asymptoteSlip = asymptoteSlip;
    curve.asymptoteValue = asymptoteValue;
    return curve;
}

// Finds the ground entry for the material under the wheel. Index 0 serves as the default for no
// table, no contact or an unlisted material, so a result of 0 does not prove a match.
int TorvaCarControllerWheelCollider::GetGroundMaterialIndex() {
    TorvaCarGroundMaterials* grounds = TorvaCarGroundMaterials::Instance();
    if (!grounds) return 0;
    bool grounded = isGrounded();
    engine::WheelHit hit = _wheelHit;
    if (!grounded || IsZero(hit.point) || !hit.collider) return 0;
    const auto& material = hit.collider->sharedMaterial;
    int result = 0;
    // The search runs to the end, so if a material is listed twice the later entry wins.
    for (size_t i = 0; i < grounds->frictions.size(); ++i)
        if (grounds->frictions[i].groundMaterial == material) result = static_cast<int>(i);
    return result;
}
