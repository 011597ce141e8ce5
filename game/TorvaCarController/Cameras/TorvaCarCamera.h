#pragma once
// The camera rig that follows the player's car while driving. A scene holds one: rig object
// (this component) -> child "Pivot" (collision shake, top-view pull-back) -> rendering camera.
// Six modes, stepped with ChangeCamera(): chase (TPS), hood (FPS), wheel, roadside (FIXED),
// cinematic and top-down. The hood, wheel, roadside and cinematic modes parent the rig to a
// mount object (TorvaCarHoodCamera, TorvaCarWheelCamera, TorvaCarFixedCamera,
// TorvaCarCinematicCamera).
//
//   if (TorvaCarCamera* cam = TorvaCarCamera::Instance()) cam->SetTarget(car);   // always test it
//
// The rig idles (no input, no steps, no shake) while it has no target car, while the car's
// object is inactive and while the time scale is 0 or less.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaFields.h"

namespace engine {
class Collision;
struct PointerEventData;
}  // namespace engine
class TorvaCarHoodCamera;
class TorvaCarWheelCamera;
class TorvaCarFixedCamera;
class TorvaCarCinematicCamera;

class TorvaCarCamera : public engine::Component {
    ENGINE_COMPONENT(TorvaCarCamera)
public:
    enum class CameraMode : int32_t { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5 };

    // The target car and its cached mounts. A destroyed car reads as no target.
    class CameraTarget {
    public:
        engine::Ref<TorvaCarControllerV> playerVehicle;
        engine::Ref<TorvaCarHoodCamera> _hoodCamera;
        engine::Ref<TorvaCarWheelCamera> _wheelCamera;

        // The first active mount on the car or below it (cached); null without car or mount.
        TorvaCarHoodCamera* hoodCamera();
        TorvaCarWheelCamera* wheelCamera();
        // km/h; 0 without a car.
        float speed() const;
        // The car body's velocity in the car's own axes (m/s); zero without a car or body.
        engine::Vector3 localVelocity() const;
    };

    TorvaCarCamera();
    ~TorvaCarCamera() override;

    // The rig created last; null once it is destroyed (and after a reset of the frame loop).
    static TorvaCarCamera* Instance();
    static void ResetStatics();

    // ---- fields (scene values) ----
    CameraTarget cameraTarget;
    bool isRendering = true;
    engine::Ref<engine::Camera> actualCamera;
    engine::Ref<engine::GameObject> pivot;
    CameraMode cameraMode = CameraMode::TPS;
    CameraMode lastCameraMode = CameraMode::TPS;
    bool TPSLockX = true;
    bool TPSLockY = true;
    bool TPSLockZ = true;
    bool TPSFreeFall = true;
    bool useTopCameraMode = false;
    bool useHoodCameraMode = true;
    bool useOrbitInTPSCameraMode = true;
    bool useOrbitInHoodCameraMode = true;
    bool useWheelCameraMode = true;
    bool useFixedCameraMode = true;
    bool useCinematicCameraMode = true;
    bool useOrthoForTopCamera = false;
    bool useOcclusion = true;
    int occlusionLayerMask = -1;
    bool ocluded = false;
    bool useAutoChangeCamera = false;
    float autoChangeCameraTimer = 0.0f;
    engine::Vector3 topCameraAngle{45.0f, 45.0f, 0.0f};
    float distanceOffset = 0.0f;
    float maximumZDistanceOffset = 10.0f;
    float topCameraDistance = 100.0f;
    engine::Vector3 targetPosition;
    int direction = 1;
    int lastDirection = 1;
    float TPSDistance = 6.0f;
    float TPSHeight = 2.0f;
    float TPSRotationDamping = 0.7f;
    float TPSTiltMaximum = 15.0f;
    float TPSTiltMultiplier = 1.5f;
    float TPSYaw = 0.0f;
    float TPSPitch = 10.0f;
    float TPSTiltAngle = 0.0f;
    bool TPSAutoFocus = true;
    bool TPSAutoReverse = true;
    bool TPSCollision = true;
    engine::Vector3 TPSOffset{0.0f, 0.0f, 0.2f};
    engine::Vector3 TPSStartRotation;
    engine::Quaternion TPSLastRotation = engine::Quaternion::identity();
    float targetFieldOfView = 60.0f;
    float TPSMinimumFOV = 40.0f;
    float TPSMaximumFOV = 60.0f;
    float hoodCameraFOV = 60.0f;
    float wheelCameraFOV = 60.0f;
    float minimumOrtSize = 10.0f;
    float maximumOrtSize = 20.0f;
    int cameraSwitchCount = 0;
    float xVelocity = 0.0f;
    float yVelocity = 0.0f;
    float zVelocity = 0.0f;
    engine::Vector3 collisionVector;
    engine::Vector3 collisionPos;
    engine::Quaternion collisionRot = engine::Quaternion::identity();
    float zoomScroll = 0.0f;
    float minimumScroll = 0.0f;
    float maximumScroll = 5.0f;
    float orbitX = 0.0f;
    float orbitY = 0.0f;
    float orbitX_Smoothed = 0.0f;
    float orbitY_Smoothed = 0.0f;
    float minOrbitY = -15.0f;
    float maxOrbitY = 70.0f;
    float orbitXSpeed = 100.0f;
    float orbitYSpeed = 100.0f;
    float orbitSmooth = 40.0f;
    bool orbitReset = false;
    float orbitResetTimer = 0.0f;
    float oldOrbitX = 0.0f;
    float oldOrbitY = 0.0f;
    bool lookBack = false;

    // ---- properties ----
    // The scene's roadside and cinematic cameras, created on first use; never null.
    TorvaCarFixedCamera* fixedCamera() const;
    TorvaCarCinematicCamera* cinematicCamera() const;

    // ---- operations ----
    // A fresh target record for `player` (mount caches empty), then ResetCamera.
    void SetTarget(TorvaCarControllerV* player);
    // Detaches the rig (world pose kept) and drops the target.
    void RemoveTarget();
    // The next mode of the cycle TPS, FPS, WHEEL, FIXED, CINEMATIC, TOP (skipping those switched
    // off or without a mount). Takes effect at the next after-frame step.
    void ChangeCamera();
    // Exactly `mode`, without a skip test; the cycle position is left as it is.
    void ChangeCamera(CameraMode mode);
    void SetLookBack(bool state) { lookBack = state; }
    // Shows or hides the rendering camera's object (from the next frame step).
    void ToggleCamera(bool state) { isRendering = state; }
    // Orbit input from a UI drag (delta in pixels) or from two raw values.
    void OnDrag(const engine::PointerEventData& pointerData);
    void OnDrag(float x, float y);
    // A routine that eases the chase distance and height to frame the given transforms (the
    // target car when none is given) over 3 s. The caller runs it on a component of its own;
    // it ends early when the rig is destroyed.
    engine::Coroutine AutoFocus();
    engine::Coroutine AutoFocus(engine::Transform* transformBounds);
    engine::Coroutine AutoFocus(engine::Transform* transformBounds1, engine::Transform* transformBounds2);
    engine::Coroutine AutoFocus(engine::Transform* transformBounds1, engine::Transform* transformBounds2,
                                engine::Transform* transformBounds3);
    // Clears shake and orbit, sets the field-of-view target and parents the rig for the mode.
    void ResetCamera();

    // ---- the rig's own steps (public, called by the rig) ----
    void TPS();
    void FPS();
    void WHEEL();
    void FIXED();
    void CINEMATIC();
    void TOP();
    void ORBIT();
    void TPS2();
    void Inputs();
    void DrawRay();
    void OccludeRay(engine::Vector3 targetFollow);
    void Collision(const engine::Collision& collision);
    void KvtCarControllerV3OnKvtPlayerCollision(TorvaCarControllerV* car, const engine::Collision& collision);

    // Takes every rig found below `from` off it (world pose kept), so that the rig outlives the
    // car or mount being destroyed.
    static void TakeRigsOff(engine::Transform* from);

    // ---- hooks ----
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    TORVA_FIELD_GROUP(VisitModes, isRendering, actualCamera, pivot, cameraMode, TPSLockX, TPSLockY, TPSLockZ,
                      TPSFreeFall, useTopCameraMode, useHoodCameraMode, useOrbitInTPSCameraMode,
                      useOrbitInHoodCameraMode, useWheelCameraMode, useFixedCameraMode,
                      useCinematicCameraMode, useOrthoForTopCamera, useOcclusion, occlusionLayerMask,
                      useAutoChangeCamera)
    TORVA_FIELD_GROUP(VisitTuning, topCameraAngle, maximumZDistanceOffset, topCameraDistance, TPSDistance,
                      TPSHeight, TPSRotationDamping, TPSTiltMaximum, TPSTiltMultiplier, TPSYaw, TPSPitch,
                      TPSAutoFocus, TPSAutoReverse, TPSCollision, TPSOffset, TPSStartRotation,
                      targetFieldOfView, TPSMinimumFOV, TPSMaximumFOV, hoodCameraFOV, wheelCameraFOV,
                      minimumOrtSize, maximumOrtSize, minimumScroll, maximumScroll, minOrbitY, maxOrbitY,
                      orbitXSpeed, orbitYSpeed, orbitSmooth, orbitReset)
    template <class Self_, class Visitor_>
    static void VisitFields(Self_& self, Visitor_& v) {
        VisitModes(self, v);
        VisitTuning(self, v);
    }

private:
    bool HasLiveTarget() const;
    // Parents the rig to `mount` with a zero local pose.
    void AttachTo(engine::Transform* mount);
    // A line test from `from` to the rig: the first hit when it is solid and not part of the car.
    bool OccluderBetween(engine::Vector3 from, engine::RaycastHit& hit) const;
    void OnCarDestroyed(TorvaCarControllerV* car);
    static engine::Coroutine AutoFocusRoutine(engine::Ref<TorvaCarCamera> self,
                                              std::vector<engine::Ref<engine::Transform>> transforms);

    engine::Subscription collisionSubscription_;
    engine::Subscription destroyedSubscription_;
};
