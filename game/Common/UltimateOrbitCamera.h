#pragma once
// A free orbit camera for display scenes: turns around Target with inertia (velocities that
// decay every frame), zooms by pinch and by a scroll axis (optionally also the field of view),
// may turn on its own, keeps off surfaces in front of it, and can shrink its viewport to two
// thirds of the screen on the side the player's language reads from.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"

class UltimateOrbitCamera : public engine::Component {
    ENGINE_COMPONENT(UltimateOrbitCamera)
public:
    engine::Ref<engine::Transform> Target;
    engine::Vector3 ScreenOffset;
    float InitialAngleX = 0.0f;
    float InitialAngleY = 0.0f;
    bool InvertAxisX = false;
    bool InvertAxisY = false;
    bool InvertAxisZoom = false;
    float XSpeed = 1.0f;
    float YSpeed = 1.0f;
    float ZoomSpeed = 5.0f;
    float DampeningX = 0.9f;
    float DampeningY = 0.9f;
    float ZoomSmoothing = 0.1f;
    float StartDistance = 10.0f;
    float MaxDistance = 25.0f;
    float MinDistance = 1.0f;
    bool UseFovZoom = true;
    float MinFov = 35.0f;
    float MaxFov = 80.0f;
    float FovZoomSpeed = 5.0f;
    float FovSmoothingZoom = 0.1f;
    bool LimitY = true;
    float YMinLimit = -10.0f;
    float YMaxLimit = 80.0f;
    bool LimitX = false;
    float XMinLimit = -60.0f;
    float XMaxLimit = 60.0f;
    float XLimitOffset = 0.0f;
    engine::Ref<engine::Camera> MainCamera;
    bool MouseControl = true;
    bool ClickToRotate = true;
    bool UseLeftMouseButton = true;
    bool UseRightMouseButton = false;
    std::string MouseAxisX = "Mouse X";
    std::string MouseAxisY = "Mouse Y";
    std::string MouseAxisZoom = "Mouse ScrollWheel";
    bool AutoRotateOn = false;
    float AutoRotateSpeed = 0.1f;
    bool AutoRotateReverse = false;
    bool SpinEnabled = false;
    float MaxSpinSpeed = 3.0f;
    bool SpinUseAxis = false;
    std::string SpinAxis;
    bool UseCollision = true;
    float CollisionRadius = 0.25f;
    engine::Vector3 position;
    float targetDistance = 10.0f;
    int invertXValue = 1;
    int invertYValue = 1;
    int invertZoomValue = 1;
    int autoRotateReverseValue = 1;
    float spinSpeed = 0.0f;
    float xVelocity = 0.0f;
    float yVelocity = 0.0f;
    float zoomVelocity = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    engine::Ray ray;
    engine::RaycastHit hit;
    float pinchDist = 0.0f;
    float targetFov = 60.0f;
    float fovZoomVelocity = 0.0f;
    engine::Quaternion orgRotation = engine::Quaternion::identity();
    engine::Vector3 orgPosition;

    ENGINE_FIELDS(Target, ScreenOffset, InitialAngleX, InitialAngleY, InvertAxisX, InvertAxisY,
                  InvertAxisZoom, XSpeed, YSpeed, ZoomSpeed, DampeningX, DampeningY, ZoomSmoothing,
                  StartDistance, MaxDistance, MinDistance, UseFovZoom, MinFov, MaxFov, FovZoomSpeed,
                  FovSmoothingZoom, LimitY, YMinLimit, YMaxLimit, LimitX, XMinLimit, XMaxLimit, XLimitOffset,
                  MouseControl, ClickToRotate, UseLeftMouseButton, UseRightMouseButton, MouseAxisX,
                  MouseAxisY, MouseAxisZoom, AutoRotateOn, AutoRotateSpeed, AutoRotateReverse, SpinEnabled,
                  MaxSpinSpeed, SpinUseAxis, SpinAxis, UseCollision, CollisionRadius)

    // The camera's field of view (0 without a camera).
    float Fov() const;
    void set_Fov(float value);

    // Runs at the first frame.
    void Init();
    // With `min`, two thirds of the screen: the right part in Arabic, the left otherwise;
    // without it the whole screen.
    void UpdateViewportWidth(bool min);
    // Back to the start pose and the initial angles.
    void ResetInitialValue();
    // Turns by the initial angles from the current pose.
    void ResetValues();

    void Start() override;
    void Update() override;

private:
    // Whether the heading keeps its velocity (no damping), capped at MaxSpinSpeed either way.
    bool Spinning() const { return SpinEnabled && MouseControl && ClickToRotate; }
    engine::Vector3 TargetPosition() const;
};
