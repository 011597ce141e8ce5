/*
 * Animates one value of type T between a start and an end that are settled late: From fixes them
 * at once, otherwise Startup reads the getter. Render then turns a position within a loop into
 * eased progress, interpolates and calls the setter. Incremental loops leave both ends alone and
 * grow a shared offset that Render adds to each.
 */
#pragma once
// A value tween: reads the start value through a getter when it starts, writes the eased
// value through a setter each frame.
#include <functional>
#include <utility>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

namespace engine {

template <class T>
class Tweener : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(T)>;
    // Custom interpolation (shakes, punches): value at eased progress t between start and end.
    using Path = std::function<T(const T& start, const T& end, float t)>;

    Tweener(Getter getter, Setter setter, T end, float durationOrSpeed)
        : getter_(std::move(getter)), setter_(std::move(setter)), endInput_(end), end_(end) {
        duration_ = std::max(0.0f, durationOrSpeed);
    }

    TweenPtr From(bool relative = false) override {
        if (started_ || !getter_) return shared_from_this();
        // The current value becomes the end; the given value (or current + it) the start.
        T current = getter_();
        // With a current value of 5 and 3 given, a relative call runs from 8 to 5, a plain one
        // from 3 to 5.
        start_ = relative ? TweenValue<T>::Add(current, endInput_) : endInput_;
        end_ = current;
        fromSet_ = true;
        if (setter_ && !targetLost()) setter_(start_);
        return shared_from_this();
    }

    void SetPath(Path path) { path_ = std::move(path); }
    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }

protected:
    bool Startup() override {
        if (targetLost() || !getter_ || !setter_) return false;
        if (!fromSet_) {
            start_ = getter_();
            end_ = relative_ ? TweenValue<T>::Add(start_, endInput_) : endInput_;
        }
        // Needs both ends settled first: a distance of 10 at speed 5 gives 2 seconds. Clearing the
        // flag keeps a later startup from reading those seconds as a speed.
        if (speedBased_) {
            const float speed = duration_;
            const float dist = TweenValue<T>::Distance(start_, end_);
            duration_ = speed > 0.0f ? dist / speed : 0.0f;
            speedBased_ = false;
        }
        return true;
    }

    void Render(float position, int loop, bool) override {
        if (targetLost() || !setter_) return;
        const float d = LoopDuration();
        float t = d > 0.0f ? position / d : 1.0f;
        // Mirrored before easing, so the way back retraces the same curve: a quarter into an odd
        // loop shows progress 0.75.
        if (loopType_ == LoopType::Yoyo && (loop % 2) == 1) t = 1.0f - t;
        const float e = EaseValue(t);
        const T a = TweenValue<T>::Add(start_, offset_);
        const T b = TweenValue<T>::Add(end_, offset_);
        T v = path_ ? path_(a, b, e) : TweenValue<T>::Lerp(a, b, e);
        if (snapping_) v = TweenValue<T>::Snap(v);
        setter_(v);
    }

    void OnLoopRestart(int) override {
        // From 2 to 5 the offset grows by 3, so the next loop runs from 5 to 8.
        if (loopType_ == LoopType::Incremental)
            offset_ = TweenValue<T>::Add(offset_, TweenValue<T>::Sub(end_, start_));
    }
    void OnRewind() override { offset_ = Zero(); }

private:
    // Quaternion offsets are multiplied in, so their neutral value is the identity.
    static T Zero() {
        if constexpr (std::is_same_v<T, Quaternion>)
            return Quaternion::identity();
        else
            return T{};
    }

    Getter getter_;
    Setter setter_;
    Path path_;
    T endInput_;
    T start_{};
    T end_;
    T offset_ = Zero();
    bool fromSet_ = false;
};

}  // namespace engine
