/*
 * Moves a camera rig that watches one car through six views. Update reads input into the orbit
 * angles and eases the field of view towards its target; LateUpdate places the rig for the current
 * mode. Changing the mode only stores it: LateUpdate notices the difference from the last mode and
 * calls ResetCamera, which hangs the rig on the mount it needs or sets it free. FixedUpdate looks
 * for obstacles and leaves its finding in ocluded for the mounted views. The pivot between rig and
 * camera carries the collision shake and the top view's distance, so these stay apart from the
 * rig's own pose.
 */
#include "game/TorvaCarController/Cameras/TorvaCarCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarTruckTrailer.h"

#include <cmath>
#include <utility>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PointerEventData.h"
#include "game/TorvaCarController/Cameras/TorvaCarCinematicCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarFixedCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarHoodCamera.h"
#include "game/TorvaCarController/Cameras/TorvaCarWheelCamera.h"
#include "game/TorvaCarController/Scripts/TorvaCarGetBounds.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

namespace {

// The rig that woke last. It is a Ref, so Instance has to be read afresh and not kept across
// frames.
engine::Ref<TorvaCarCamera> g_instance;
bool g_resetHooked = false;

void EnsureResetHook() {
    // The flag survives ResetStatics, so the hook is added once however many rigs wake.
    if (g_resetHooked) return;
    g_resetHooked = true;
    engine::PlayerLoop::AddResetHook([] { TorvaCarCamera::ResetStatics(); });
}

// Critically damped smoothing of an angle along the shorter way round.
float Damp(float current, float target, float& velocity, float smoothTime) {
    // velocity is carried from frame to frame and updated here, so each axis needs its own
    // variable; sharing one would mix the movements of two angles.
    return Mathf::SmoothDampAngle(current, target, velocity, smoothTime, engine::Time::deltaTime());
}

// Whether `t` is the car's own transform or lies below it.
bool IsPartOf(const Transform* t, const Transform* car) {
    return t && car && t->IsChildOf(car);
}

}  // namespace

// ---- target record ----------------------------------------------------------------------------

TorvaCarHoodCamera* TorvaCarCamera::CameraTarget::hoodCamera() {
    if (!playerVehicle) return nullptr;
    // Looked up on first use and kept for this target. The kept mount belongs to one car, which is
    // why SetTarget replaces the whole record and not just playerVehicle.
    if (!_hoodCamera) _hoodCamera = playerVehicle->GetComponentInChildren<TorvaCarHoodCamera>();
    return _hoodCamera.get();
}

TorvaCarWheelCamera* TorvaCarCamera::CameraTarget::wheelCamera() {
    if (!playerVehicle) return nullptr;
    if (!_wheelCamera) _wheelCamera = playerVehicle->GetComponentInChildren<TorvaCarWheelCamera>();
    return _wheelCamera.get();
}

float TorvaCarCamera::CameraTarget::speed() const {
    return playerVehicle ? playerVehicle->speed : 0.0f;
}

Vector3 TorvaCarCamera::CameraTarget::localVelocity() const {
    TorvaCarControllerV* car = playerVehicle.get();
    if (!car) return Vector3::zero();
    engine::Rigidbody* body = car->rigid();
    if (!body) return Vector3::zero();
    // In the car's own axes x is the sideways part, which TPS turns into tilt. Without a car or a
    // body the result is zero, so there is no tilt.
    return car->transform()->InverseTransformDirection(body->velocity());
}

// ---- statics ----------------------------------------------------------------------------------

TorvaCarCamera::TorvaCarCamera() = default;
TorvaCarCamera::~TorvaCarCamera() = default;

TorvaCarCamera* TorvaCarCamera::Instance() {
    return g_instance.get();
}

void TorvaCarCamera::ResetStatics() {
    g_instance.reset();
}

TorvaCarFixedCamera* TorvaCarCamera::fixedCamera() const {
    return TorvaCarFixedCamera::Instance();
}

TorvaCarCinematicCamera* TorvaCarCamera::cinematicCamera() const {
    return TorvaCarCinematicCamera::Instance();
}

void TorvaCarCamera::TakeRigsOff(Transform* from) {
    if (!from) return;
    // Covers switched-off rigs too, and keeps their world pose. A rig sitting on the given
    // transform itself is left alone, since detaching it would pull that transform out of its own
    // parent.
    for (TorvaCarCamera* rig : from->GetComponentsInChildren<TorvaCarCamera>(true)) {
        if (rig->transform() != from) rig->transform()->SetParent(nullptr, true);
    }
}

// ---- lifecycle --------------------------------------------------------------------------------

void TorvaCarCamera::Awake() {
    EnsureResetHook();
    // Inactive children count too: the rendering camera's object is switched off while hidden.
    actualCamera = GetComponentInChildren<engine::Camera>(true);
    g_instance = this;
    // The trailer refocuses the rig when it is hitched or released; it cannot name the rig itself.
    TorvaCarTruckTrailer::SetCameraFocus([](Transform* trailer, Transform* car) -> engine::Coroutine {
        // The rig is looked up when the trailer calls, so the stored callback holds no pointer to
        // the rig that set it. With no rig, or with TPSAutoFocus off, it returns an empty
        // coroutine.
        TorvaCarCamera* rig = TorvaCarCamera::Instance();
        if (!rig || !rig->TPSAutoFocus) return {};
        return trailer ? rig->AutoFocus(trailer, car) : rig->AutoFocus();
    });
    // A pivot assigned beforehand is kept as it is, and the camera is not moved below it.
    if (pivot) return;
    Transform* found = transform()->Find("Pivot");
    // Only a direct child is taken as the pivot; for anything deeper a new object is made.
    if (found && found->parent() != transform()) found = nullptr;
    engine::GameObject* p = found ? found->gameObject() : engine::GameObject::Create("Pivot");
    pivot = p;
    p->transform()->SetParent(transform(), true);
    p->transform()->set_localPosition(Vector3::zero());
    p->transform()->set_localRotation(Quaternion::identity());
    if (actualCamera) actualCamera->transform()->SetParent(p->transform(), true);
}

void TorvaCarCamera::OnEnable() {
    // The handlers capture this, so the subscriptions are members that OnDisable resets; a
    // disabled rig then gets no more calls.
    collisionSubscription_ =
        engine::Subscription(TorvaCarControllerV::OnKVTPlayerCollision,
                             [this](TorvaCarControllerV* car, const engine::Collision& c) {
                                 KvtCarControllerV3OnKvtPlayerCollision(car, c);
                             });
    destroyedSubscription_ = engine::Subscription(TorvaCarControllerV::OnQVRPlayerDestroyed,
                                                  [this](TorvaCarControllerV* car) { OnCarDestroyed(car); });
}

void TorvaCarCamera::OnDisable() {
    collisionSubscription_.Reset();
    destroyedSubscription_.Reset();
}

void TorvaCarCamera::OnDestroy() {
    // A newer rig may have taken the place already, and its entry must survive this one's end.
    if (g_instance.get() == this) g_instance.reset();
}

void TorvaCarCamera::OnCarDestroyed(TorvaCarControllerV* car) {
    // A rig in the hood or wheel view hangs below the car: keep it alive.
    if (car && IsPartOf(transform(), car->transform())) transform()->SetParent(nullptr, true);
}

bool TorvaCarCamera::HasLiveTarget() const {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    // A time scale of 0 counts as no live target, so a pause stops the whole of LateUpdate:
    // placing, mode resets, the automatic change and the C key.
    return car && car->gameObject()->activeInHierarchy() && engine::Time::timeScale() > 0.0f;
}

// ---- frame step -------------------------------------------------------------------------------

void TorvaCarCamera::Update() {
    engine::Camera* cam = actualCamera.get();
    // A hidden rig switches off the camera's object, not its own, so this Update keeps running and
    // can switch it on again. Input is not read meanwhile.
    if (!isRendering) {
        if (cam && cam->gameObject()->activeSelf()) cam->gameObject()->SetActive(false);
        return;
    }
    if (cam && !cam->gameObject()->activeInHierarchy()) cam->gameObject()->SetActive(true);
    if (!cameraTarget.playerVehicle) return;
    Inputs();
    if (cam)
        cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFieldOfView, engine::Time::deltaTime() * 5.0f);
}

void TorvaCarCamera::Inputs() {
    // The touch pad, where it exists, replaces the mouse. One unit adds 0.4 degrees by touch and
    // 0.4 * 3 = 1.2 by mouse. Y is subtracted, so a positive movement lowers orbitY.
    if (engine::TouchControls::HasAxis("TouchPad-X")) {
        orbitX += engine::TouchControls::GetAxis("TouchPad-X") * 0.4f;
        orbitY -= engine::TouchControls::GetAxis("TouchPad-Y") * 0.4f;
    } else {
        orbitX += engine::Input::GetAxis("Mouse X") * 0.4f * 3.0f;
        orbitY -= engine::Input::GetAxis("Mouse Y") * 0.4f * 3.0f;
    }
    // This also bounds what OnDrag added since the last Update. orbitX has no limit, so the orbit
    // can go round more than once.
    orbitY = Mathf::Clamp(orbitY, minOrbitY, maxOrbitY);
    const float dt = engine::Time::deltaTime();
    orbitX_Smoothed = Mathf::Lerp(orbitX_Smoothed, orbitX, dt * orbitSmooth);
    orbitY_Smoothed = Mathf::Lerp(orbitY_Smoothed, orbitY, dt * orbitSmooth);
}

// ---- after-frame step -------------------------------------------------------------------------

void TorvaCarCamera::LateUpdate() {
    if (!HasLiveTarget()) return;
    // The view's own step comes before the mode check. After ChangeCamera the new view's step
    // therefore runs once with the rig still mounted as before, and ResetCamera remounts it
    // afterwards.
    switch (cameraMode) {
        case CameraMode::TPS:
            if (useOrbitInTPSCameraMode) ORBIT();
            TPS();
            break;
        case CameraMode::FPS:
            if (useOrbitInHoodCameraMode) ORBIT();
            FPS();
            break;
        case CameraMode::WHEEL:
            WHEEL();
            break;
        case CameraMode::FIXED:
            FIXED();
            break;
        case CameraMode::CINEMATIC:
            CINEMATIC();
            break;
        case CameraMode::TOP:
            TOP();
            break;
    }
    // The comparison catches changes made by ChangeCamera and by the view steps themselves. The
    // mode is stored after ResetCamera, which may fall back to TPS; stored before it, the fallback
    // would look like a new change and reset the rig again.
    if (cameraMode != lastCameraMode) ResetCamera();
    lastCameraMode = cameraMode;

    // The timer counts even while the automatic change is off, and a change by key does not
    // restart it.
    autoChangeCameraTimer += engine::Time::deltaTime();
    if (autoChangeCameraTimer > 10.0f && useAutoChangeCamera) {
        autoChangeCameraTimer = 0.0f;
        ChangeCamera();
    }
    if (engine::Input::GetKeyDown(engine::KeyCode::C)) ChangeCamera();
}

void TorvaCarCamera::ORBIT() {
    // Any change of the raw orbit starts a wait of 2 seconds. When it has run out and the car does
    // at least 25, the orbit returns to 0, which TPS reads as no orbit at all.
    if (oldOrbitX != orbitX) {
        oldOrbitX = orbitX;
        orbitResetTimer = 2.0f;
    }
    if (oldOrbitY != orbitY) {
        oldOrbitY = orbitY;
        orbitResetTimer = 2.0f;
    }
    if (orbitResetTimer > 0.0f) orbitResetTimer -= engine::Time::deltaTime();
    if (orbitReset && cameraTarget.speed() >= 25.0f && orbitResetTimer <= 0.0f) {
        orbitX = 0.0f;
        orbitY = 0.0f;
    }
}

void TorvaCarCamera::TPS() {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    if (!car) return;
    Transform* rig = transform();
    Transform* carT = car->transform();
    const float dt = engine::Time::deltaTime();

    // Drop the pitch and tilt added at the end of the previous step.
    rig->set_rotation(TPSLastRotation);
    TPSLastRotation = rig->rotation();

    if (car->direction != lastDirection) direction = car->direction;
    lastDirection = car->direction;

    float turn = 0.0f;
    // Looking back while reversing still gives 180, not 360, because the two reasons share one
    // turn.
    if (lookBack || (TPSAutoReverse && direction != 1)) turn = 180.0f;
    // The smoothing time is 1 minus the damping. A damping of 0.7 gives 0.3 seconds, looking back
    // gives 0 and so the quickest turn, and free fall gives 1 + 500 = 501, which all but freezes
    // the angles while the car is in the air. Free fall is tested last and overrides looking back.
    float damping = lookBack ? 1.0f : TPSRotationDamping;
    if (TPSFreeFall && !car->isGrounded) damping = -500.0f;
    const float smooth = 1.0f - damping;

    const Vector3 rigAngles = rig->eulerAngles();
    const Vector3 carAngles = carT->eulerAngles();
    float pitch = 0.0f, heading = 0.0f, roll = 0.0f;
    // Seen from the front, the car's pitch appears reversed, hence the changed sign at 180. An
    // angle whose lock is off stays at 0 unless the orbit sets it.
    if (TPSLockX) pitch = Damp(rigAngles.x, turn == 180.0f ? -carAngles.x : carAngles.x, xVelocity, smooth);
    if (useOrbitInTPSCameraMode) {
        // The raw orbit decides whether the player is orbiting; the smoothed one supplies the
        // angle. It replaces the damped pitch altogether.
        if (orbitY != 0.0f) pitch = orbitY_Smoothed;
        if (TPSLockY) {
            // While orbiting, the heading follows within 0.025 seconds so that it keeps up with
            // the hand, and turn is ignored. With TPSLockY the orbit is measured from the car's
            // heading, without it from the world's.
            heading = orbitX != 0.0f ? Damp(rigAngles.y, carAngles.y + orbitX_Smoothed, yVelocity, 0.025f)
                                     : Damp(rigAngles.y, carAngles.y + turn, yVelocity, smooth);
        } else {
            heading = orbitX != 0.0f ? Damp(rigAngles.y, orbitX_Smoothed, yVelocity, 0.025f) : 0.0f;
        }
    } else if (TPSLockY) {
        heading = Damp(rigAngles.y, carAngles.y + turn, yVelocity, smooth);
    }
    if (TPSLockZ) roll = Damp(rigAngles.z, carAngles.z, zVelocity, smooth);

    zoomScroll = Mathf::Clamp(0.0f, minimumScroll, maximumScroll);

    const Quaternion r = Quaternion::Euler(pitch, heading, roll);
    // The position is worked out afresh from the car, so only the angles lag, never the distance.
    // TPSOffset turns with the car while TPSHeight stays vertical. For a level car at the origin
    // with angles 0, offset 0, zoomScroll 0, distance 6 and height 2, the rig stands at (0, 2,
    // -6).
    const Vector3 chase = carT->position() + r * Vector3(0.0f, 0.0f, -(TPSDistance + zoomScroll)) +
                          carT->rotation() * TPSOffset + Vector3(0.0f, TPSHeight, 0.0f);
    if (engine::Time::timeScale() > 0.0f) rig->SetPositionAndRotation(chase, r);

    if (dt != 0.0f) {
        // Two stages shape the shake: the goal set by Collision fades to zero at rate 5, and the
        // pivot chases it at rate 10. The view thus swings out over a few frames and then settles,
        // without a jump.
        collisionPos = Vector3::Lerp(collisionPos, Vector3::zero(), dt * 5.0f);
        collisionRot = Quaternion::Lerp(collisionRot, Quaternion::identity(), dt * 5.0f);
    }
    if (engine::GameObject* p = pivot.get()) {
        Transform* pt = p->transform();
        pt->set_localPosition(Vector3::Lerp(pt->localPosition(), collisionPos, dt * 10.0f));
        pt->set_localRotation(Quaternion::Lerp(pt->localRotation(), collisionRot, dt * 10.0f));
    }

    // At a speed of 75 the field of view is aimed halfway between minimum and maximum. Update does
    // the easing towards it.
    targetFieldOfView = Mathf::Lerp(TPSMinimumFOV, TPSMaximumFOV, std::fabs(cameraTarget.speed()) / 150.0f);

    const float side = cameraTarget.localVelocity().x;
    // The product grows with the square of the slide up to 1 and in proportion beyond it, so small
    // slides hardly show. A side speed of 0.5 gives 0.25 / -250 = -0.001, and 5 gives 5 / -250 =
    // -0.02, each times TPSTiltMaximum and the multiplier.
    TPSTiltAngle =
        TPSTiltMaximum * (Mathf::Clamp(side, -1.0f, 1.0f) * std::fabs(side) / -250.0f) * TPSTiltMultiplier;

    // Has to follow the placing above, because the line is cast to the rig's present position.
    if (useOcclusion) OccludeRay(carT->position());

    // Saved before pitch, yaw and tilt are added. The next step starts from this rotation;
    // otherwise the damping would read the additions as part of the angles and they would pile up.
    TPSLastRotation = rig->rotation();
    rig->set_rotation(rig->rotation() * Quaternion::Euler(TPSPitch, 0.0f, TPSYaw + TPSTiltAngle));
}

void TorvaCarCamera::FPS() {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    if (!car || engine::Time::timeScale() <= 0.0f) return;
    // Only the rotation is set here, since the position comes from the hood mount the rig hangs
    // on. The orbit is multiplied on the right and so turns about the car's axes, even on a slope.
    Quaternion r = car->transform()->rotation();
    if (useOrbitInHoodCameraMode) r = r * Quaternion::Euler(orbitY_Smoothed, orbitX_Smoothed, 0.0f);
    transform()->set_rotation(r);
}

void TorvaCarCamera::WHEEL() {
    // The rig rides on the wheel mount, so there is nothing to place. An obstacle found by DrawRay
    // sends the view back to TPS.
    if (useOcclusion && ocluded) cameraMode = CameraMode::TPS;
}

void TorvaCarCamera::FIXED() {
    TorvaCarFixedCamera* fixed = fixedCamera();
    // The fixed camera has to stand still in the world; below a moving parent it would be carried
    // along, and the rig with it.
    if (fixed->transform()->parent()) fixed->transform()->SetParent(nullptr, true);
    if (useOcclusion && ocluded) {
        fixed->ChangePosition();
        // Cleared so that the next physics step judges the new position; left set, it would ask
        // for another move in each frame.
        ocluded = false;
    }
}

void TorvaCarCamera::CINEMATIC() {
    TorvaCarCinematicCamera* cinematic = cinematicCamera();
    if (cinematic->transform()->parent()) cinematic->transform()->SetParent(nullptr, true);
    // Read in each step, so it soon replaces the 30 that ResetCamera starts with.
    targetFieldOfView = cinematic->targetFOV;
    if (useOcclusion && ocluded) cameraMode = CameraMode::TPS;
}

void TorvaCarCamera::TOP() {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    if (!car) return;
    Transform* carT = car->transform();
    engine::Camera* cam = actualCamera.get();
    if (cam) cam->orthographic = useOrthoForTopCamera;
    // Capped at 1, so look-ahead and size stop growing at a speed of 100. At 50, with a
    // maximumZDistanceOffset of 10, the rig aims 5 units ahead of the car.
    const float t = Mathf::Min(std::fabs(cameraTarget.speed()) / 100.0f, 1.0f);
    distanceOffset = maximumZDistanceOffset * t;
    targetFieldOfView = Mathf::Lerp(minimumOrtSize, maximumOrtSize, t);
    // The same number serves as field of view and as orthographic size, so switching
    // useOrthoForTopCamera needs no other value.
    if (cam) cam->orthographicSize = targetFieldOfView;
    targetPosition = carT->position() + carT->forward() * distanceOffset;
    if (engine::Time::timeScale() > 0.0f)
        transform()->SetPositionAndRotation(targetPosition, Quaternion::Euler(topCameraAngle));
    // The rig itself sits on the target point. Moving the pivot back along the rig's own axis
    // lifts the camera away from it in the direction topCameraAngle sets.
    if (engine::GameObject* p = pivot.get())
        p->transform()->set_localPosition(Vector3(0.0f, 0.0f, -topCameraDistance));
}

void TorvaCarCamera::TPS2() {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    if (!car) return;
    Transform* carT = car->transform();
    Transform* rig = transform();
    // The goal moves closer as the car gets faster, which offsets the lag of the easing below. At
    // speed 60 b is 4, so a TPSDistance of 8 puts the goal 4 behind the car.
    const float b = car->speed / 15.0f;
    const Vector3 up(0.0f, TPSHeight, 0.0f);
    const Vector3 desired = carT->position() + carT->rotation() * Vector3(0.0f, 0.0f, b - TPSDistance) + up;
    // A rig more than 15 units off, as after the car was moved, is put straight behind it and does
    // not fly across the scene.
    if (Vector3::Distance(rig->position(), desired) > 15.0f)
        rig->set_position(carT->position() + carT->rotation() * Vector3(0.0f, 0.0f, -TPSDistance) + up);
    rig->set_position(Vector3::Lerp(rig->position(), desired, engine::Time::deltaTime() * 3.0f));
    rig->LookAt(carT->position() + carT->rotation() * TPSOffset);
}

// ---- reset and mode changes -------------------------------------------------------------------

void TorvaCarCamera::AttachTo(Transform* mount) {
    // The rig takes over the mount's pose exactly and from then on moves with it. The old world
    // pose is dropped on purpose.
    transform()->SetParent(mount, false);
    transform()->set_localPosition(Vector3::zero());
    transform()->set_localRotation(Quaternion::identity());
}

void TorvaCarCamera::ResetCamera() {
    // Tracking stops whatever the mode, and the FIXED case below turns it on again; leaving that
    // view needs no code of its own.
    fixedCamera()->canTrackNow = false;
    TPSTiltAngle = 0.0f;
    collisionPos = Vector3::zero();
    collisionRot = Quaternion::identity();
    engine::Camera* cam = actualCamera.get();
    if (cam) {
        cam->transform()->set_localPosition(Vector3::zero());
        cam->transform()->set_localRotation(Quaternion::identity());
    }
    if (engine::GameObject* p = pivot.get()) {
        p->transform()->set_localPosition(collisionPos);
        p->transform()->set_localRotation(collisionRot);
    }
    zoomScroll = 0.0f;
    // The start rotation is used up here: x becomes the vertical orbit, y the horizontal one, and
    // later resets begin at 0 unless it is set again.
    orbitX = TPSStartRotation.y;
    orbitY = TPSStartRotation.x;
    TPSStartRotation = Vector3::zero();
    if (cam) cam->orthographic = false;
    ocluded = false;

    // A car without the mount the mode needs (or no car at all) falls back to the chase view.
    if (cameraMode == CameraMode::FPS && !cameraTarget.hoodCamera()) cameraMode = CameraMode::TPS;
    if (cameraMode == CameraMode::WHEEL && !cameraTarget.wheelCamera()) cameraMode = CameraMode::TPS;

    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    // The checks above have replaced FPS and WHEEL where the mount is absent, so those cases can
    // use the mounts without testing. They must stay ahead of this switch.
    switch (cameraMode) {
        case CameraMode::TPS:
            // Keeps the world pose, so the chase starts from where the rig was; TPS then damps the
            // angles from there.
            transform()->SetParent(nullptr, true);
            targetFieldOfView = TPSMinimumFOV;
            break;
        case CameraMode::FPS: {
            TorvaCarHoodCamera* hood = cameraTarget.hoodCamera();
            AttachTo(hood->transform());
            targetFieldOfView = hoodCameraFOV;
            hood->FixShake();
            break;
        }
        case CameraMode::WHEEL:
            AttachTo(cameraTarget.wheelCamera()->transform());
            targetFieldOfView = wheelCameraFOV;
            break;
        case CameraMode::FIXED: {
            TorvaCarFixedCamera* fixed = fixedCamera();
            AttachTo(fixed->transform());
            targetFieldOfView = 60.0f;
            fixed->canTrackNow = true;
            break;
        }
        case CameraMode::CINEMATIC: {
            TorvaCarCinematicCamera* cinematic = cinematicCamera();
            AttachTo(cinematic->EnsurePivot()->transform());
            targetFieldOfView = 30.0f;
            break;
        }
        case CameraMode::TOP:
            transform()->SetParent(nullptr, true);
            if (car) transform()->set_position(car->transform()->position());
            targetFieldOfView = minimumOrtSize;
            if (engine::GameObject* p = pivot.get()) {
                p->transform()->set_localPosition(Vector3::zero());
                p->transform()->set_localRotation(Quaternion::identity());
            }
            if (car)
                targetPosition = car->transform()->position() + car->transform()->forward() * distanceOffset;
            break;
    }
}

void TorvaCarCamera::ChangeCamera() {
    // Six passes visit each count from 0 to 5 at most once, so the search ends at TPS at the
    // latest. From count 0, with no hood or wheel mount, fixed off and cinematic on, it skips 1, 2
    // and 3 and stops at 4.
    for (int pass = 0; pass < 6; ++pass) {
        cameraSwitchCount += 1;
        if (cameraSwitchCount == 6) cameraSwitchCount = 0;
        switch (cameraSwitchCount) {
            case 0:
                cameraMode = CameraMode::TPS;
                return;
            case 1:
                if (useHoodCameraMode && cameraTarget.hoodCamera()) {
                    cameraMode = CameraMode::FPS;
                    return;
                }
                break;
            case 2:
                if (useWheelCameraMode && cameraTarget.wheelCamera()) {
                    cameraMode = CameraMode::WHEEL;
                    return;
                }
                break;
            case 3:
                if (useFixedCameraMode) {
                    cameraMode = CameraMode::FIXED;
                    return;
                }
                break;
            case 4:
                if (useCinematicCameraMode) {
                    cameraMode = CameraMode::CINEMATIC;
                    return;
                }
                break;
            case 5:
                if (useTopCameraMode) {
                    cameraMode = CameraMode::TOP;
                    return;
                }
                break;
            default:
                return;  // a negative count leaves the mode as it is
        }
    }
}

void TorvaCarCamera::ChangeCamera(CameraMode mode) {
    // cameraSwitchCount is not touched, so the next step of the cycle goes on from its own count
    // and not from this mode.
    cameraMode = mode;
}

void TorvaCarCamera::SetTarget(TorvaCarControllerV* player) {
    // A fresh record drops the mounts found on the former car. ResetCamera then runs at once,
    // because the mode may be unchanged and LateUpdate would see no reason to remount the rig.
    cameraTarget = CameraTarget();
    cameraTarget.playerVehicle = player;
    ResetCamera();
}

void TorvaCarCamera::RemoveTarget() {
    // Detached first, since the rig may hang below the car. The mode is kept, and without a car
    // both the input and the placing rest.
    transform()->SetParent(nullptr, true);
    cameraTarget.playerVehicle.reset();
}

// ---- input ------------------------------------------------------------------------------------

void TorvaCarCamera::OnDrag(const engine::PointerEventData& pointerData) {
    // A delta of 50 at orbitXSpeed 100 adds 50 * 100 / 1000 = 5 degrees. The overload below
    // divides by 10, so there 0.5 gives the same 5.
    orbitX += pointerData.delta.x * orbitXSpeed / 1000.0f;
    orbitY -= pointerData.delta.y * orbitYSpeed / 1000.0f;
    orbitResetTimer = 0.0f;
}

void TorvaCarCamera::OnDrag(float x, float y) {
    orbitX += x * orbitXSpeed / 10.0f;
    orbitY -= y * orbitYSpeed / 10.0f;
    orbitResetTimer = 0.0f;
}

// ---- occlusion --------------------------------------------------------------------------------

bool TorvaCarCamera::OccluderBetween(Vector3 from, engine::RaycastHit& hit) const {
    TorvaCarControllerV* car = cameraTarget.playerVehicle.get();
    if (!car) return false;
    if (!engine::Physics::Linecast(from, transform()->position(), hit, occlusionLayerMask)) return false;
    if (!hit.collider || hit.collider->isTrigger) return false;
    const Transform* carT = car->transform();
    // Both the collider's transform and the one reported by the hit are tested; if either belongs
    // to the car, nothing counts as being in the way.
    return !IsPartOf(hit.collider->transform(), carT) && !IsPartOf(hit.transform, carT);
}

void TorvaCarCamera::FixedUpdate() {
    DrawRay();
}

void TorvaCarCamera::DrawRay() {
    if (!HasLiveTarget()) return;
    engine::RaycastHit hit;
    // Only ever sets the flag. FIXED and ResetCamera clear it, so a finding is not lost when
    // several physics steps fall between two frames.
    if (OccluderBetween(cameraTarget.playerVehicle->transform()->position(), hit)) ocluded = true;
}

void TorvaCarCamera::OccludeRay(Vector3 targetFollow) {
    engine::RaycastHit hit;
    // Keeps the rig 0.2 off the surface so that it does not sit inside it. TPS computes the
    // position anew in its next step, so the rig returns by itself once the way is clear.
    if (OccluderBetween(targetFollow, hit)) transform()->set_position(hit.point + hit.normal * 0.2f);
}

// ---- collision shake --------------------------------------------------------------------------

void TorvaCarCamera::KvtCarControllerV3OnKvtPlayerCollision(TorvaCarControllerV* car,
                                                            const engine::Collision& collision) {
    // Only the car this rig watches shakes it (a parked former car may still count as local).
    if (!car || car != cameraTarget.playerVehicle.get()) return;
    Collision(collision);
}

void TorvaCarCamera::Collision(const engine::Collision& collision) {
    if (!enabled() || !isRendering || cameraMode != CameraMode::TPS || !TPSCollision) return;
    if (collision.contactCount() == 0) return;
    const Vector3 v = collision.relativeVelocity;
    const Vector3 n = collision.GetContact(0).normal;
    const Vector3 u = transform()->up();
    // Weakens blows along the rig's up direction. On flat ground the normal matches up, the factor
    // is 0 and a landing does not shake; against a wall at right angles it is 1 and the full
    // velocity counts.
    const Vector3 vs = v * (1.0f - std::fabs(Vector3::Dot(u, n)));
    const float len = vs.magnitude();
    // A zero length would divide by zero, so the direction becomes zero and the test below then
    // ends the call.
    const Vector3 d = len > 0.00001f ? vs / len : Vector3::zero();
    // What counts is the speed into the surface, so scraping along a wall at 40 with only 3
    // towards it is ignored.
    if (len * std::fabs(Vector3::Dot(n, d)) < 5.0f) return;
    collisionVector = transform()->InverseTransformDirection(vs) / 30.0f;
    // A head-on hit at 20 gives 20 / 30 = 0.67 and pushes the goal by 3.3 units. Pushes add up
    // over several hits, while the rotation is replaced by that of the latest one.
    collisionPos -= collisionVector * 5.0f;
    collisionRot =
        Quaternion::Euler(-10.0f * collisionVector.z, -10.0f * collisionVector.y, -10.0f * collisionVector.x);
    const float fov = actualCamera ? actualCamera->fieldOfView : targetFieldOfView;
    // Narrows the view by up to 15 degrees from its present value, until TPS next sets the target.
    targetFieldOfView = fov - Mathf::Min(v.magnitude(), 15.0f);
}

// ---- auto-focus -------------------------------------------------------------------------------

engine::Coroutine TorvaCarCamera::AutoFocus() {
    // The empty list stands for the car being watched; the routine fills it in when it runs.
    return AutoFocusRoutine(this, {});
}

engine::Coroutine TorvaCarCamera::AutoFocus(Transform* transformBounds) {
    return AutoFocusRoutine(this, {transformBounds});
}

engine::Coroutine TorvaCarCamera::AutoFocus(Transform* transformBounds1, Transform* transformBounds2) {
    return AutoFocusRoutine(this, {transformBounds1, transformBounds2});
}

engine::Coroutine TorvaCarCamera::AutoFocus(Transform* transformBounds1, Transform* transformBounds2,
                                            Transform* transformBounds3) {
    return AutoFocusRoutine(this, {transformBounds1, transformBounds2, transformBounds3});
}

engine::Coroutine TorvaCarCamera::AutoFocusRoutine(engine::Ref<TorvaCarCamera> self,
                                                   std::vector<engine::Ref<Transform>> transforms) {
    if (!self) co_return;
    if (transforms.empty()) {
        // Nothing to frame without a target car.
        if (!self->cameraTarget.playerVehicle) co_return;
        transforms.push_back(self->cameraTarget.playerVehicle->transform());
    }
    // Measured once, before the easing. The extents are added up, not merged into one box, so a
    // car of 2.5 with a trailer of 4 counts as 6.5. Transforms already gone are skipped.
    float bounds = 0.0f;
    for (const auto& t : transforms)
        if (t) bounds += TorvaCarGetBounds::MaxBoundsExtent(t.get());
    float timer = 3.0f;
    while (timer > 0.0f) {
        const float dt = engine::Time::deltaTime();
        timer -= dt;
        // With bounds of 2.5 the distance heads for 7 and the height for 1.625. Moving by a share
        // of what is left slows down near the end.
        self->TPSDistance = Mathf::Lerp(self->TPSDistance, bounds * 2.8f, dt * 2.0f);
        self->TPSHeight = Mathf::Lerp(self->TPSHeight, bounds * 0.65f, dt * 2.0f);
        co_await engine::NextFrame{};
        // The rig may have been destroyed while the routine waited. The Refs are held by value in
        // the coroutine, so they can be tested after each wait.
        if (!self) co_return;
    }
    // The easing comes close but does not arrive, so the exact values are set at the end.
    self->TPSDistance = bounds * 2.8f;
    self->TPSHeight = bounds * 0.65f;
}
