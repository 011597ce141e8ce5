#pragma once
// The garage's touch orbit camera: one finger turns it around Target, two fingers pinch the
// orbit distance and the field of view, a sphere cast keeps it off the car's body. Whole poses
// are read and restored as CameraPosition records (the decal editor stores one per layer), and
// preset poses (LockedCameraPosition) are reached by a short tweened move.
//
//   XQ::Common::CameraPosition pose = orbit->GetCameraPosition();
//   orbit->SetCameraPosition(pose);   // back to it; the orbit angles follow the rotation
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "game/Common/CameraPosition.h"
#include "game/Common/LockedCameraPosition.h"

namespace XQ::Common {

class SimpleOrbitCamera : public engine::Component {
    ENGINE_COMPONENT(SimpleOrbitCamera)
public:
    engine::Ref<engine::Transform> Target;
    engine::Ref<engine::Camera> MainCamera;
    // World offset added to the orbit position: moves the view, not the orbit centre.
    engine::Vector3 ScreenOffset;
    float XSpeed = 1.0f;
    float YSpeed = 1.0f;
    float SmoothingStep = 2.0f;
    bool LimitY = true;
    float YMinLimit = -20.0f;
    float YMaxLimit = 80.0f;
    bool LimitX = false;
    float XMinLimit = -20.0f;
    float XMaxLimit = 80.0f;
    float StartDistance = 10.0f;
    float MaxDistance = 25.0f;
    float MinDistance = 1.0f;
    float ZoomSpeed = 5.0f;
    float ZoomSmoothing = 0.1f;
    bool UseFovZoom = true;
    float MinFov = 35.0f;
    float MaxFov = 80.0f;
    float FovZoomSpeed = 5.0f;
    float FovSmoothingZoom = 0.1f;
    float TiltAngle = 0.0f;
    bool UseCollision = true;
    float CollisionRadius = 0.25f;
    bool IsInitialized = false;
    engine::Ref<engine::Transform> mTransform;
    engine::Vector3 position;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    bool zoomEnabled = true;
    float pinchDist = 0.0f;
    float zoomVelocity = 0.0f;
    float targetDistance = 10.0f;
    float targetFov = 0.0f;
    float fovZoomVelocity = 0.0f;
    engine::Ray ray;
    engine::RaycastHit hit;
    bool isLerping = false;
    ::XQ::Common::LockedCameraPosition initialOrbitValues;
    // The last pose captured with the Space key (an authoring aid).
    ::XQ::Common::CameraPosition CameraPosition;

    ENGINE_FIELDS(Target, MainCamera, ScreenOffset, XSpeed, YSpeed, SmoothingStep, LimitY, YMinLimit,
                  YMaxLimit, LimitX, XMinLimit, XMaxLimit, StartDistance, MaxDistance, MinDistance, ZoomSpeed,
                  ZoomSmoothing, UseFovZoom, MinFov, MaxFov, FovZoomSpeed, FovSmoothingZoom, TiltAngle,
                  UseCollision, CollisionRadius, targetDistance)

    // The main camera's field of view (0 without a camera).
    float Fov() const;
    void set_Fov(float value);

    // Once: camera, own transform, orbit angles from the placed pose, the initial limits.
    void Init();
    ::XQ::Common::CameraPosition GetCameraPosition() const;
    // Jumps to the pose; the orbit angles follow its rotation. An unset pose (zero rotation) is
    // ignored. The distance to ease toward (targetDistance) is left as it is.
    void SetCameraPosition(const ::XQ::Common::CameraPosition& cameraPosition);
    void SetOrbitLimits(engine::Vector2 xLimits, engine::Vector2 yLimits, engine::Vector2 distanceLimits,
                        bool limitX, bool limitY);
    // Back to the limits of start-up, screen offset eased back over 0.5 s, zoom enabled.
    void ResetCamera();
    // Moves to a preset pose, tweened over 0.6 s with useLerp; lockZoom disables the zoom until
    // the next ResetCamera.
    void SetCameraLockedPosition(const ::XQ::Common::LockedCameraPosition& cameraPoint, bool lockZoom,
                                 bool useLerp);

    // One turn of 360 added below -360 or taken off above 360, then clamped.
    static float ClampAngle(float angle, float min, float max);
    // An angle in (-180, 180] (Euler angles read in [0, 360)).
    static float WrapAngle(float angle);

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void TakeAnglesFromPose();
    engine::TweenPtr lockedMove_;
    engine::TweenPtr offsetTween_;
};

}  // namespace XQ::Common
