/*
 * Builds tweens that read and write a transform's position, rotation or scale through a getter and
 * setter pair. Plain moves, turns and scales go through Make, which hands the pair to Tweens::To
 * and sets the target. Shakes and punches go through OffsetPath, which adds a precomputed list of
 * offsets to the start value. Nothing is animated here; each call returns a tween that the caller
 * can still configure.
 */
#include "engine/tween/TransformTweens.h"

namespace engine {

namespace {

// The getter and setter hold a bare pointer to the transform. SetTarget is what lets
// Tween::Advance notice that the object is gone and stop before it calls them, so a tween built
// without it could use a dead pointer.
template <class T>
TweenPtr Make(Transform* t, std::function<T()> get, std::function<void(T)> set, T end, float d,
              bool snapping) {
    auto tw = Tweens::To<T>(std::move(get), std::move(set), end, d);
    tw->SetTarget(t);
    if (snapping) tw->SetSnapping(true);
    return tw;
}

}  // namespace

TweenPtr TransformTweens::Move(Transform* t, Vector3 end, float d, bool snapping) {
    return Make<Vector3>(
        t, [t] { return t->position(); }, [t](Vector3 v) { t->set_position(v); }, end, d, snapping);
}

// The setter reads the whole position again at each step and replaces x alone, so a MoveY or other
// code can change y and z at the same time without being overwritten.
TweenPtr TransformTweens::MoveX(Transform* t, float end, float d, bool snapping) {
    return Make<float>(
        t, [t] { return t->position().x; },
        [t](float v) {
            Vector3 p = t->position();
            p.x = v;
            t->set_position(p);
        },
        end, d, snapping);
}

TweenPtr TransformTweens::MoveY(Transform* t, float end, float d, bool snapping) {
    return Make<float>(
        t, [t] { return t->position().y; },
        [t](float v) {
            Vector3 p = t->position();
            p.y = v;
            t->set_position(p);
        },
        end, d, snapping);
}

TweenPtr TransformTweens::LocalMove(Transform* t, Vector3 end, float d, bool snapping) {
    return Make<Vector3>(
        t, [t] { return t->localPosition(); }, [t](Vector3 v) { t->set_localPosition(v); }, end, d, snapping);
}

// Works on orientations, not angles, so whole turns are lost: an end of 360 degrees is the same
// orientation as 0. Use the Euler overload with FastBeyond360 to spin.
TweenPtr TransformTweens::Rotate(Transform* t, Quaternion end, float d) {
    return Make<Quaternion>(
        t, [t] { return t->rotation(); }, [t](Quaternion q) { t->set_rotation(q); }, end, d, false);
}

namespace {

// Shared by Rotate and LocalRotate; local picks the space for reading and writing alike, since
// mixing the two would make the tween start from a wrong rotation.
TweenPtr RotateImpl(Transform* t, Vector3 endEuler, float d, RotateMode mode, bool local) {
    auto get = [t, local] { return local ? t->localRotation() : t->rotation(); };
    auto set = [t, local](Quaternion q) {
        if (local)
            t->set_localRotation(q);
        else
            t->set_rotation(q);
    };
    if (mode == RotateMode::Fast) return Make<Quaternion>(t, get, set, Quaternion::Euler(endEuler), d, false);
    if (mode == RotateMode::LocalAxisAdd) {
        auto tw = Make<Quaternion>(t, get, set, Quaternion::Euler(endEuler), d, false);
        // SetRelative is ignored once a tween has started, so it has to be set here, while the
        // tween is fresh.
        tw->SetRelative(true);
        return tw;
    }
    // Euler angles straight through, so 360 turns a full circle.
    return Make<Vector3>(
        t, [t, local] { return local ? t->localEulerAngles() : t->eulerAngles(); },
        [t, local](Vector3 e) {
            if (local)
                t->set_localEulerAngles(e);
            else
                t->set_eulerAngles(e);
        },
        endEuler, d, false);
}

}  // namespace

TweenPtr TransformTweens::Rotate(Transform* t, Vector3 endEuler, float d, RotateMode mode) {
    return RotateImpl(t, endEuler, d, mode, false);
}

TweenPtr TransformTweens::LocalRotate(Transform* t, Vector3 endEuler, float d, RotateMode mode) {
    return RotateImpl(t, endEuler, d, mode, true);
}

TweenPtr TransformTweens::Scale(Transform* t, Vector3 end, float d) {
    return Make<Vector3>(
        t, [t] { return t->localScale(); }, [t](Vector3 v) { t->set_localScale(v); }, end, d, false);
}

// One number for all three axes: 2 becomes (2, 2, 2). Each axis still starts from its own current
// scale.
TweenPtr TransformTweens::Scale(Transform* t, float end, float d) {
    return Scale(t, Vector3(end, end, end), d);
}

// The end value is a placeholder, since the path function ignores its second argument. From a
// start of (1, 2, 0), an offset of (0.5, 0, 0) gives (1.5, 2, 0).
TweenPtr TransformTweens::OffsetPath(Object* target, std::function<Vector3()> get,
                                     std::function<void(Vector3)> set, std::vector<Vector3> keys,
                                     float duration, bool snapping) {
    auto tw = Tweens::To<Vector3>(std::move(get), std::move(set), Vector3::zero(), duration);
    tw->SetTarget(target);
    // Without this the library's default ease would apply and bend the timing of the keys.
    tw->SetEase(Ease::Linear);
    if (snapping) tw->SetSnapping(true);
    // The keys are moved into the closure, so they live as long as the path function does.
    tw->SetPath([keys = std::move(keys)](const Vector3& start, const Vector3&, float t) {
        return start + Tweens::PathOffset(keys, t);
    });
    return tw;
}

// The offsets are made during this call, not when the tween starts, so a looping shake repeats the
// same path in each loop. The same d goes to the offsets and to the tween, and the two should stay
// equal.
TweenPtr TransformTweens::ShakePosition(Transform* t, float d, Vector3 strength, int vibrato,
                                        float randomness, bool snapping, bool fadeOut) {
    return OffsetPath(
        t, [t] { return t->localPosition(); }, [t](Vector3 v) { t->set_localPosition(v); },
        Tweens::ShakeOffsets(d, strength, vibrato, randomness, fadeOut), d, snapping);
}

// Strength is in the units of localEulerAngles and is added to the angles read at the start.
TweenPtr TransformTweens::ShakeRotation(Transform* t, float d, Vector3 strength, int vibrato,
                                        float randomness, bool fadeOut) {
    return OffsetPath(
        t, [t] { return t->localEulerAngles(); }, [t](Vector3 e) { t->set_localEulerAngles(e); },
        Tweens::ShakeOffsets(d, strength, vibrato, randomness, fadeOut), d, false);
}

// Strength is added to the scale, not multiplied: an offset of 0.2 takes a scale of 1 to 1.2 and a
// scale of 3 to 3.2.
TweenPtr TransformTweens::ShakeScale(Transform* t, float d, Vector3 strength, int vibrato, float randomness,
                                     bool fadeOut) {
    return OffsetPath(
        t, [t] { return t->localScale(); }, [t](Vector3 v) { t->set_localScale(v); },
        Tweens::ShakeOffsets(d, strength, vibrato, randomness, fadeOut), d, false);
}

// Follows the same path mechanism as the shakes, with offsets that come from PunchOffsets and
// depend on the punch vector and elasticity.
TweenPtr TransformTweens::PunchPosition(Transform* t, Vector3 punch, float d, int vibrato, float elasticity,
                                        bool snapping) {
    return OffsetPath(
        t, [t] { return t->localPosition(); }, [t](Vector3 v) { t->set_localPosition(v); },
        Tweens::PunchOffsets(d, punch, vibrato, elasticity), d, snapping);
}

TweenPtr TransformTweens::PunchRotation(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
    return OffsetPath(
        t, [t] { return t->localEulerAngles(); }, [t](Vector3 e) { t->set_localEulerAngles(e); },
        Tweens::PunchOffsets(d, punch, vibrato, elasticity), d, false);
}

// The punch is an addition to the current scale, so its visible effect is smaller on a large
// object than on a small one.
TweenPtr TransformTweens::PunchScale(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
    return OffsetPath(
        t, [t] { return t->localScale(); }, [t](Vector3 v) { t->set_localScale(v); },
        Tweens::PunchOffsets(d, punch, vibrato, elasticity), d, false);
}

}  // namespace engine
