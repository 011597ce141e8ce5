#pragma once
// Tween shortcuts for transforms (and any object with a field of view). Each tween has the
// transform as its target, so Tweens::Kill(transform) stops it and it dies with the object.
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"

namespace engine {

enum class RotateMode {
    Fast,           // the short way to the end rotation
    FastBeyond360,  // Euler angles straight to the end, whole turns included
    LocalAxisAdd,   // the end is added around the local axes
};

class TransformTweens {
public:
    static TweenPtr Move(Transform* t, Vector3 end, float duration, bool snapping = false);
    static TweenPtr MoveX(Transform* t, float end, float duration, bool snapping = false);
    static TweenPtr MoveY(Transform* t, float end, float duration, bool snapping = false);
    static TweenPtr LocalMove(Transform* t, Vector3 end, float duration, bool snapping = false);
    static TweenPtr Rotate(Transform* t, Vector3 endEuler, float duration,
                           RotateMode mode = RotateMode::Fast);
    static TweenPtr LocalRotate(Transform* t, Vector3 endEuler, float duration,
                                RotateMode mode = RotateMode::Fast);
    static TweenPtr Rotate(Transform* t, Quaternion end, float duration);
    static TweenPtr Scale(Transform* t, Vector3 end, float duration);
    static TweenPtr Scale(Transform* t, float end, float duration);

    static TweenPtr ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                                  float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    static TweenPtr ShakePosition(Transform* t, float duration, float strength = 1.0f, int vibrato = 10,
                                  float randomness = 90.0f, bool snapping = false, bool fadeOut = true) {
        return ShakePosition(t, duration, Vector3(strength, strength, strength), vibrato, randomness,
                             snapping, fadeOut);
    }
    static TweenPtr ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                                  float randomness = 90.0f, bool fadeOut = true);
    static TweenPtr ShakeScale(Transform* t, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true);
    static TweenPtr PunchPosition(Transform* t, Vector3 punch, float duration, int vibrato = 10,
                                  float elasticity = 1.0f, bool snapping = false);
    static TweenPtr PunchRotation(Transform* t, Vector3 punch, float duration, int vibrato = 10,
                                  float elasticity = 1.0f);
    static TweenPtr PunchScale(Transform* t, Vector3 punch, float duration, int vibrato = 10,
                               float elasticity = 1.0f);

    // The field of view of a camera (any object with fieldOfView() / set_fieldOfView()).
    template <class Cam>
    static TweenPtr FieldOfView(Cam* camera, float end, float duration) {
        auto tw = Tweens::To<float>([camera] { return camera->fieldOfView(); },
                                    [camera](float v) { camera->set_fieldOfView(v); }, end, duration);
        tw->SetTarget(camera);
        return tw;
    }

    // A tween of a Vector3 along key offsets (shake and punch paths) from its start value.
    static TweenPtr OffsetPath(Object* target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                               std::vector<Vector3> keys, float duration, bool snapping);
};

}  // namespace engine
