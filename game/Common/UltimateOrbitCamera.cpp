/*
 * Each Update turns input into velocities, applies yaw and pitch to the transform, eases the
 * distance, and then places the camera behind its own rotation at that distance from Target. x and
 * y mirror the accumulated angles so the limits can be checked without reading Euler angles back.
 * StartDistance is the live distance after Init, while targetDistance is where the zoom is
 * heading. Init has to run first, since it sets the signs, the start pose and the camera reference
 * that the other methods use.
 */
#include "game/Common/UltimateOrbitCamera.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rect.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/Common/Util/Localization/LanguageSelector.h"
#include "game/Common/OrbitZoom.h"

using engine::Mathf;
using XQ::Common::StepWithinLimits;
using engine::Quaternion;
using engine::Space;
using engine::Vector3;

float UltimateOrbitCamera::Fov() const {
    return MainCamera ? MainCamera->fieldOfView : 0.0f;
}

void UltimateOrbitCamera::set_Fov(float value) {
    if (MainCamera) MainCamera->fieldOfView = value;
}

Vector3 UltimateOrbitCamera::TargetPosition() const {
    // Lets Init and the resets work without a target by orbiting the world origin; Update returns
    // early instead.
    return Target ? Target->position() : Vector3::zero();
}

void UltimateOrbitCamera::Start() {
    Init();
}

void UltimateOrbitCamera::Init() {
    MainCamera = GetComponent<engine::Camera>();
    invertXValue = InvertAxisX ? -1 : 1;
    invertYValue = InvertAxisY ? -1 : 1;
    invertZoomValue = InvertAxisZoom ? -1 : 1;
    autoRotateReverseValue = AutoRotateReverse ? -1 : 1;
    targetDistance = StartDistance;
    // Keeps physics from turning the camera against the rotation set here.
    if (auto* body = GetComponent<engine::Rigidbody>()) body->constraints |= engine::FreezeRotation;
    x = InitialAngleX;
    y = InitialAngleY;
    // Saved before the initial angles are applied, because ResetInitialValue restores this pose
    // and then applies them again.
    orgRotation = transform()->rotation();
    orgPosition = transform()->position();
    // The pitch turns about the camera's own x axis, as every frame and both resets do.
    transform()->Rotate(Vector3::up(), InitialAngleX, Space::World);
    transform()->Rotate(Vector3::right(), InitialAngleY, Space::Self);
    position = transform()->rotation() * Vector3(0.0f, 0.0f, -StartDistance) + TargetPosition();
    targetFov = Fov();
}

void UltimateOrbitCamera::UpdateViewportWidth(bool min) {
    if (!MainCamera) return;
    if (!min)
        MainCamera->rect = engine::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    else if (XQ::LanguageSelector::SelectedLanguageValue() == 0)
        MainCamera->rect = engine::Rect(0.33f, 0.0f, 0.67f, 1.0f);
    else
        MainCamera->rect = engine::Rect(0.0f, 0.0f, 0.67f, 1.0f);
}

void UltimateOrbitCamera::ResetInitialValue() {
    // The saved pose comes back first; otherwise the initial angles would be added to the current
    // rotation. The distance stays at the current StartDistance.
    transform()->SetPositionAndRotation(orgPosition, orgRotation);
    x = InitialAngleX;
    y = InitialAngleY;
    xVelocity = 0.0f;
    yVelocity = 0.0f;
    transform()->Rotate(Vector3::up(), InitialAngleX, Space::World);
    transform()->Rotate(Vector3::right(), InitialAngleY, Space::Self);
    position = transform()->rotation() * Vector3(0.0f, 0.0f, -StartDistance) + TargetPosition();
}

void UltimateOrbitCamera::ResetValues() {
    transform()->Rotate(Vector3::up(), InitialAngleX, Space::World);
    transform()->Rotate(Vector3::right(), InitialAngleY, Space::Self);
    position = transform()->rotation() * Vector3(0.0f, 0.0f, -StartDistance) + TargetPosition();
}

void UltimateOrbitCamera::Update() {
    if (!Target) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform* t = transform();

    if (AutoRotateOn) xVelocity += dt * AutoRotateSpeed * static_cast<float>(autoRotateReverseValue);
    // Exactly one finger turns the camera, so a two-finger pinch does not rotate it as well.
    if (engine::Input::touchCount() == 1) {
        xVelocity +=
            engine::TouchControls::GetAxis("TouchPad-X") * XSpeed * static_cast<float>(invertXValue) * 0.2f;
        yVelocity -=
            engine::TouchControls::GetAxis("TouchPad-Y") * YSpeed * static_cast<float>(invertYValue) * 0.2f;
    }
    zoomVelocity -= engine::Input::GetAxis(MouseAxisZoom) * ZoomSpeed * static_cast<float>(invertZoomValue);

    if (Spinning()) {
        // Capped both ways: an undamped spin must not grow without bound in either direction.
        xVelocity = Mathf::Clamp(xVelocity, -MaxSpinSpeed, MaxSpinSpeed);
        spinSpeed = xVelocity;
    }

    // The velocity is trimmed, not just the angle, so x and the transform turn by the same amount.
    // At x = 58 with velocity 5 and a limit of 60, the velocity becomes 2 and the heading stops on
    // 60.
    if (LimitX) {
        const float lo = XMinLimit + XLimitOffset, hi = XMaxLimit + XLimitOffset;
        if (x + xVelocity < lo)
            xVelocity = lo - x;
        else if (x + xVelocity > hi)
            xVelocity = hi - x;
    }
    x += xVelocity;
    // Yaw goes about the world's up axis and pitch about the camera's own x axis, which keeps the
    // horizon level.
    t->Rotate(Vector3::up(), xVelocity, Space::World);

    if (LimitY) {
        if (y + yVelocity < YMinLimit)
            yVelocity = YMinLimit - y;
        else if (y + yVelocity > YMaxLimit)
            yVelocity = YMaxLimit - y;
    }
    y += yVelocity;
    t->Rotate(Vector3::right(), yVelocity, Space::Self);

    if (engine::Input::touchCount() == 2) {
        const float d = engine::Vector2::Distance(engine::Input::GetTouch(0).position,
                                                  engine::Input::GetTouch(1).position);
        // A pinchDist of 0 means there is no earlier distance, so the first two-finger frame only
        // records one and the zoom does not jump. With ZoomSpeed 5, fingers closing from 300 to
        // 200 give 100 * 0.01 * 5 = 5 units more distance.
        if (pinchDist != 0.0f) {
            const float change = pinchDist - d;
            targetDistance = Mathf::Clamp(
                targetDistance + change * 0.01f * ZoomSpeed * static_cast<float>(invertZoomValue),
                MinDistance, MaxDistance);
            if (UseFovZoom)
                targetFov = Mathf::Clamp(targetFov + change * 0.01f * FovZoomSpeed, MinFov, MaxFov);
        }
        pinchDist = d;
    } else {
        pinchDist = 0.0f;
    }

    StepWithinLimits(targetDistance, zoomVelocity, MinDistance, MaxDistance);
    // Covers a fixed share of the remaining way each frame: with 0.1, going from 10 towards 20
    // gives 11, then 11.9.
    StartDistance = Mathf::Lerp(StartDistance, targetDistance, ZoomSmoothing);

    if (UseFovZoom) {
        StepWithinLimits(targetFov, fovZoomVelocity, MinFov, MaxFov);
        set_Fov(Mathf::Lerp(Fov(), targetFov, FovSmoothingZoom));
    }

    if (UseCollision) {
        const Vector3 from = t->position();
        const Vector3 toTarget = Target->position() - from;
        // A camera sitting on the target has no direction to cast along.
        if (toTarget.magnitude() >= 0.00001f) {
            ray = engine::Ray(from, toTarget);
            // Looks from the camera towards the target and backs away from a surface closer than
            // 1.3: a hit at 0.8 adds 0.5 to the distance. targetDistance is left alone, so the
            // smoothing pulls the camera back in afterwards.
            if (engine::Physics::SphereCast(from, CollisionRadius, ray.direction(), hit, StartDistance) &&
                hit.distance < 1.3f)
                StartDistance += 1.3f - hit.distance;
        }
    }

    position = t->rotation() * Vector3(0.0f, 0.0f, -StartDistance) + Target->position();
    t->set_position(position);

    // Yaw keeps its speed while spinning; otherwise a factor of 0.9 takes 2 to 1.8, then 1.62.
    // Pitch is always damped.
    if (!Spinning()) xVelocity *= DampeningX;
    yVelocity *= DampeningY;
    // Scroll input counts for one frame only; the easing of StartDistance supplies the glide.
    zoomVelocity = 0.0f;

    const Vector3 e = t->eulerAngles();
    // Drops any roll that has crept in from the rotations.
    t->set_rotation(Quaternion::Euler(e.x, e.y, 0.0f));
    // Added in world axes after the orbit position is set. That position is rebuilt every frame,
    // so the offset does not pile up.
    t->set_position(t->position() + ScreenOffset);
}
