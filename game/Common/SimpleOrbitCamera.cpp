/*
 * Each LateUpdate turns touch input into wanted angles (x, y), eases targetX and targetY toward
 * them, and rebuilds the camera pose from the eased angles, StartDistance and ScreenOffset around
 * Target. The limits are plain fields that SetOrbitLimits, ResetCamera and SetCameraLockedPosition
 * overwrite; the next frame applies them. Init has to run while the fields still hold their
 * start-up values, because its snapshot is what ResetCamera restores. During a tweened move
 * isLerping keeps LateUpdate from writing the pose, and the end step reads the angles back so the
 * orbit continues from there.
 */
#include "game/Common/SimpleOrbitCamera.h"

#include <cmath>
#include <functional>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tweens.h"
#include "game/Common/OrbitZoom.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace XQ::Common {

// With limits -20 and 80, an angle of 370 first becomes 10 and fits, while 300 has no turn taken
// off and is clamped to 80.
float SimpleOrbitCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return Mathf::Clamp(angle, min, max);
}

float SimpleOrbitCamera::WrapAngle(float angle) {
    // fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
    // 350 becomes -10, -190 becomes 170, and -180 becomes 180.
    float a = std::fmod(angle, 360.0f);
    if (a <= -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a;
}

float SimpleOrbitCamera::Fov() const {
    return MainCamera ? MainCamera->fieldOfView : 0.0f;
}

void SimpleOrbitCamera::set_Fov(float value) {
    if (MainCamera) MainCamera->fieldOfView = value;
}

void SimpleOrbitCamera::Awake() {
    Init();
}

// The tweens' callbacks hold a plain pointer to this component, so they have to end before it is
// gone.
void SimpleOrbitCamera::OnDestroy() {
    if (lockedMove_) lockedMove_->Kill();
    if (offsetTween_) offsetTween_->Kill();
}

void SimpleOrbitCamera::TakeAnglesFromPose() {
    // Euler angles read in [0, 360): a pitch of -10 must stay -10 (not 350, clamped to the top).
    const Vector3 e = transform()->eulerAngles();
    // Yaw (e.y) goes to x and pitch (e.x) to y. Wanted and eased angles are set together, so no
    // leftover easing turns the camera away from the pose just read.
    targetX = x = WrapAngle(e.y);
    targetY = y = WrapAngle(e.x);
}

void SimpleOrbitCamera::Init() {
    // A second run would overwrite the start-up snapshot with whatever limits a preset has set
    // since.
    if (IsInitialized) return;
    if (!MainCamera) MainCamera = GetComponent<engine::Camera>();
    mTransform = transform();
    TakeAnglesFromPose();
    initialOrbitValues = LockedCameraPosition{};
    initialOrbitValues.ScreenOffset = ScreenOffset;
    initialOrbitValues.DistanceLimits = {MinDistance, MaxDistance};
    initialOrbitValues.XRotationLimits = {XMinLimit, XMaxLimit};
    initialOrbitValues.YRotationLimits = {YMinLimit, YMaxLimit};
    initialOrbitValues.LimitX = LimitX;
    initialOrbitValues.LimitY = LimitY;
    IsInitialized = true;
}

::XQ::Common::CameraPosition SimpleOrbitCamera::GetCameraPosition() const {
    return {transform()->rotation(), transform()->position(), StartDistance};
}

void SimpleOrbitCamera::SetCameraPosition(const ::XQ::Common::CameraPosition& cameraPosition) {
    // A caller may restore a pose before Awake has run; the snapshot and the own transform are
    // then set up first.
    if (!mTransform) Init();
    // An unset pose (a layer saved before any camera pose existed) keeps the camera where it is.
    if (!cameraPosition.HasRotation()) return;
    const Quaternion rotation = Quaternion::Normalize(cameraPosition.Rotation);
    transform()->SetPositionAndRotation(cameraPosition.Position, rotation);
    // Reads the transform, so it must follow the placement above; otherwise the next LateUpdate
    // would turn back to the old angles.
    TakeAnglesFromPose();
    StartDistance = cameraPosition.Distance;
    const Vector3 centre = Target ? Target->position() : Vector3::zero();
    // Fills only the cached position, around the world origin when there is no Target; the
    // transform keeps the recorded position until LateUpdate next places it.
    position = rotation * Vector3(0.0f, 0.0f, -StartDistance) + centre;
}

// Moves nothing itself. LateUpdate clamps the wanted angles to the new range and the eased ones
// follow, so the camera glides into it.
void SimpleOrbitCamera::SetOrbitLimits(engine::Vector2 xLimits, engine::Vector2 yLimits,
                                       engine::Vector2 distanceLimits, bool limitX, bool limitY) {
    XMinLimit = xLimits.x;
    XMaxLimit = xLimits.y;
    YMinLimit = yLimits.x;
    YMaxLimit = yLimits.y;
    MinDistance = distanceLimits.x;
    MaxDistance = distanceLimits.y;
    LimitX = limitX;
    LimitY = limitY;
}

void SimpleOrbitCamera::ResetCamera() {
    const LockedCameraPosition& init = initialOrbitValues;
    YMinLimit = init.YRotationLimits.x;
    YMaxLimit = init.YRotationLimits.y;
    XMinLimit = init.XRotationLimits.x;
    XMaxLimit = init.XRotationLimits.y;
    LimitX = init.LimitX;
    LimitY = init.LimitY;
    MinDistance = init.DistanceLimits.x;
    MaxDistance = init.DistanceLimits.y;
    // A second reset replaces the first one's offset tween instead of fighting it.
    if (offsetTween_) offsetTween_->Kill();
    // Only the field is tweened; LateUpdate adds it to the orbit position each frame, which makes
    // the view slide back.
    offsetTween_ =
        engine::Tweens::To<Vector3>([this] { return ScreenOffset; }, [this](Vector3 v) { ScreenOffset = v; },
                                    init.ScreenOffset, 0.5f)
            ->SetTarget(this);
    zoomEnabled = true;
}

void SimpleOrbitCamera::SetCameraLockedPosition(const LockedCameraPosition& cameraPoint, bool lockZoom,
                                                bool useLerp) {
    if (lockZoom) zoomEnabled = false;
    YMinLimit = cameraPoint.YRotationLimits.x;
    YMaxLimit = cameraPoint.YRotationLimits.y;
    XMinLimit = cameraPoint.XRotationLimits.x;
    XMaxLimit = cameraPoint.XRotationLimits.y;
    LimitX = cameraPoint.LimitX;
    LimitY = cameraPoint.LimitY;
    MinDistance = cameraPoint.DistanceLimits.x;
    MaxDistance = cameraPoint.DistanceLimits.y;

    if (!useLerp) {
        SetCameraPosition(cameraPoint.CameraPoint);
        ScreenOffset = cameraPoint.ScreenOffset;
        return;
    }
    // A move still running is dropped without its end step, so it cannot end this one early.
    if (lockedMove_) lockedMove_->Kill();
    // Set before the tweens start, so LateUpdate does not overwrite the pose they are writing.
    isLerping = true;
    engine::Transform* t = transform();
    const float fov = cameraPoint.FOV;
    auto sequence = engine::Tweens::NewSequence();
    // A preset without a rotation keeps the current one, as a zero quaternion cannot be
    // normalized.
    const Quaternion rotation = cameraPoint.CameraPoint.HasRotation()
                                    ? Quaternion::Normalize(cameraPoint.CameraPoint.Rotation)
                                    : t->rotation();
    sequence->Insert(0.0f,
                     engine::TransformTweens::Rotate(t, rotation, 0.5f)->SetEase(engine::Ease::InOutSine));
    sequence->Insert(0.0f, engine::Tweens::To<Vector3>([this] { return ScreenOffset; },
                                                       [this](Vector3 v) { ScreenOffset = v; },
                                                       cameraPoint.ScreenOffset, 0.4f)
                               ->SetEase(engine::Ease::InOutSine));
    sequence->Insert(
        0.0f, engine::Tweens::To<float>([this] { return Fov(); }, [this](float v) { set_Fov(v); }, fov, 0.4f)
                  ->SetEase(engine::Ease::InOutSine));
    // The longest of the four tweens, so its 0.6 s decide when the end step below runs.
    sequence->Insert(0.0f, engine::TransformTweens::Move(t, cameraPoint.CameraPoint.Position, 0.6f, false)
                               ->SetEase(engine::Ease::InOutSine));
    sequence->SetTarget(this);
    // Hands the camera back to LateUpdate: the zoom target takes the preset's field of view, so it
    // is not eased back to the older value, and the angles are taken from the pose reached.
    sequence->OnComplete([this, fov] {
        targetFov = fov;
        fovZoomVelocity = 0.0f;
        isLerping = false;
        TakeAnglesFromPose();
    });
    lockedMove_ = sequence;
}

void SimpleOrbitCamera::LateUpdate() {
    if (!Target) return;
    const float dt = engine::Time::deltaTime();

    if (engine::Input::touchCount() == 1) {
        x += engine::TouchControls::GetAxis("TouchPad-X") * XSpeed * 0.2f;
        y -= engine::TouchControls::GetAxis("TouchPad-Y") * YSpeed * 0.2f;
    }
    if (LimitY) y = ClampAngle(y, YMinLimit, YMaxLimit);
    if (LimitX) x = ClampAngle(x, XMinLimit, XMaxLimit);
    // The factor grows with frame time: with SmoothingStep 2 and a frame of 0.02 s it is 0.04, so
    // a gap of 30 degrees shrinks by 1.2.
    targetY = Mathf::Lerp(targetY, y, SmoothingStep * dt);
    targetX = Mathf::Lerp(targetX, x, SmoothingStep * dt);

    if (zoomEnabled) {
        if (engine::Input::touchCount() == 2) {
            const float d = engine::Vector2::Distance(engine::Input::GetTouch(0).position,
                                                      engine::Input::GetTouch(1).position);
            // Zero means no earlier measurement: the first frame of a pinch only records the
            // finger distance, so the zoom does not jump.
            if (pinchDist != 0.0f) {
                const float change = pinchDist - d;
                // Spreading the fingers brings the camera closer: from 200 to 260 the change is
                // -60, and with ZoomSpeed 5 a distance of 10 becomes 7.
                targetDistance =
                    Mathf::Clamp(targetDistance + change * 0.01f * ZoomSpeed, MinDistance, MaxDistance);
                if (UseFovZoom)
                    targetFov = Mathf::Clamp(targetFov + change * 0.01f * FovZoomSpeed, MinFov, MaxFov);
            }
            pinchDist = d;
        } else {
            // Forgets the last pinch, so the next one is not measured against its finger distance.
            pinchDist = 0.0f;
        }
        StepWithinLimits(targetDistance, zoomVelocity, MinDistance, MaxDistance);
        // ZoomSmoothing is a share per frame: at 0.1, a distance of 10 with a target of 20 goes to
        // 11, then 11.9.
        StartDistance = Mathf::Lerp(StartDistance, targetDistance, ZoomSmoothing);
        if (UseFovZoom) {
            StepWithinLimits(targetFov, fovZoomVelocity, MinFov, MaxFov);
        }
    }

    if (UseCollision) {
        const Vector3 from = transform()->position();
        const Vector3 toTarget = Target->position() - from;
        // Camera and target at one point: no direction to cast along.
        if (toTarget.magnitude() >= 0.00001f) {
            ray = engine::Ray(from, toTarget);
            // A surface closer than 1.3 along the line to the target pushes the orbit outward by
            // the shortfall: a hit at 1.0 adds 0.3. This comes after the easing and before the
            // pose is built, so it shows in the same frame.
            if (engine::Physics::SphereCast(from, CollisionRadius, ray.direction(), hit, StartDistance) &&
                hit.distance < 1.3f)
                StartDistance += 1.3f - hit.distance;
        }
    }
    zoomVelocity = 0.0f;

    if (!isLerping) {
        if (UseFovZoom && MainCamera)
            MainCamera->fieldOfView = Mathf::Lerp(MainCamera->fieldOfView, targetFov, FovSmoothingZoom);
        const Quaternion rotation = Quaternion::Euler(targetY, targetX, TiltAngle);
        // The offset behind the camera is rotated first and then moved to the target, which keeps
        // the camera facing it; ScreenOffset comes after the rotation and so stays in world axes.
        position = rotation * Vector3(0.0f, 0.0f, -StartDistance) + Target->position() + ScreenOffset;
        transform()->SetPositionAndRotation(position, rotation);
    }

    if (engine::Input::GetKeyDown(engine::KeyCode::Space)) CameraPosition = GetCameraPosition();
}

}  // namespace XQ::Common
