#pragma once
// A timeline of tweens, nested sequences, intervals and callbacks placed at start times. It
// lasts until its last item ends. Tweens put in a sequence belong to it: they play only as
// part of it and cannot be controlled on their own.
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence : public Tween {
public:
    Sequence();

    // At the end of the timeline.
    SequencePtr Append(const TweenPtr& tween);
    // At the start, moving everything else later.
    SequencePtr Prepend(const TweenPtr& tween);
    // At the start time of the item appended (or inserted, prepended) last.
    SequencePtr Join(const TweenPtr& tween);
    SequencePtr Insert(float atTime, const TweenPtr& tween);
    SequencePtr AppendInterval(float seconds);
    SequencePtr PrependInterval(float seconds);
    SequencePtr AppendCallback(TweenCallback cb);
    SequencePtr InsertCallback(float atTime, TweenCallback cb);

    int itemCount() const { return static_cast<int>(items_.size()); }

protected:
    float LoopDuration() const override { return length_; }
    void Render(float position, int loop, bool forward) override;
    void OnRewind() override;

private:
    struct Item {
        float start = 0.0f;
        TweenPtr tween;
        TweenCallback callback;
        int firedLoop = -1;
    };
    bool Adopt(const TweenPtr& tween);
    void Place(Item item);
    void RewindChildren();

    std::vector<Item> items_;
    float length_ = 0.0f;
    float lastStart_ = 0.0f;
    float prevPos_ = 0.0f;
    int prevLoop_ = 0;
};

}  // namespace engine
