/*
 * Plays a list of child tweens and callbacks along one timeline. The building methods pass tweens
 * through Adopt, which marks them nested, and Place, which keeps items_ sorted by start and
 * length_ at the latest end. Render then turns the loop position into a timeline position and
 * seeks the children to it, forwards or backwards. Building has to finish before the sequence
 * starts, because later additions are refused or ignored.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"

namespace engine {

Sequence::Sequence() {
    ease_ = Ease::Linear;
}

bool Sequence::Adopt(const TweenPtr& tween) {
    if (!tween || tween.get() == this) return false;
    if (started_) {
        Log::Warning("[Tweens] a sequence cannot take new items once it has started");
        return false;
    }
    if (tween->nested_ || !tween->active_ || tween->started_) {
        Log::Warning("[Tweens] only a fresh tween can go into a sequence");
        return false;
    }
    // From here Advance, Restart, Complete, Kill and Goto return at once on the child; SeekNested
    // drives it instead.
    tween->nested_ = true;
    tween->playing_ = true;
    if (tween->loops_ < 0) tween->loops_ = 1;  // nothing inside a sequence plays for ever
    return true;
}

// The child's delay, duration and loops are measured here once, so set them before adding it.
// After appending 1 s and 2 s tweens the length is 3; joining a 4 s tween puts it at 1 and makes
// the length 5.
void Sequence::Place(Item item) {
    // Stable in start order: items at the same time keep the order they were added in.
    auto it = std::upper_bound(items_.begin(), items_.end(), item.start,
                               [](float s, const Item& i) { return s < i.start; });
    const float end = item.start + (item.tween ? item.tween->FullDurationWithDelay() : 0.0f);
    length_ = std::max(length_, end);
    lastStart_ = item.start;
    items_.insert(it, std::move(item));
}

SequencePtr Sequence::Append(const TweenPtr& tween) {
    if (Adopt(tween)) Place({length_, tween, nullptr});
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::Insert(float atTime, const TweenPtr& tween) {
    if (Adopt(tween)) Place({std::max(0.0f, atTime), tween, nullptr});
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::Join(const TweenPtr& tween) {
    if (Adopt(tween)) Place({lastStart_, tween, nullptr});
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::Prepend(const TweenPtr& tween) {
    if (Adopt(tween)) {
        const float d = tween->FullDurationWithDelay();
        // Shifting every start by the same amount keeps items_ sorted.
        for (Item& i : items_) i.start += d;
        length_ += d;
        Place({0.0f, tween, nullptr});
    }
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::AppendInterval(float seconds) {
    if (!started_) length_ += std::max(0.0f, seconds);
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::PrependInterval(float seconds) {
    if (!started_) {
        const float d = std::max(0.0f, seconds);
        for (Item& i : items_) i.start += d;
        length_ += d;
    }
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

SequencePtr Sequence::AppendCallback(TweenCallback cb) {
    return InsertCallback(length_, std::move(cb));
}

// lastStart_ stays as it was, so a Join after a callback still lines up with the last tween
// placed. A callback past the end lengthens the sequence.
SequencePtr Sequence::InsertCallback(float atTime, TweenCallback cb) {
    if (!started_ && cb) {
        Item item;
        item.start = std::max(0.0f, atTime);
        item.callback = std::move(cb);
        auto it = std::upper_bound(items_.begin(), items_.end(), item.start,
                                   [](float s, const Item& i) { return s < i.start; });
        length_ = std::max(length_, item.start);
        items_.insert(it, std::move(item));
    }
    return std::static_pointer_cast<Sequence>(shared_from_this());
}

// Goes from last to first so that, when several tweens drive one property, the earliest writes its
// start value last. Clearing firedLoop lets callbacks fire again.
void Sequence::RewindChildren() {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        it->firedLoop = -1;
        if (it->tween && it->tween->started_) it->tween->SeekNested(0.0f);
    }
}

void Sequence::OnRewind() {
    RewindChildren();
    prevPos_ = 0.0f;
    prevLoop_ = 0;
}

void Sequence::Render(float position, int loop, bool) {
    if (targetLost()) return;
    const bool yoyo = loopType_ == LoopType::Yoyo;
    // Odd yoyo loops run mirrored: with length 4, position 1 becomes 3.
    float p = (yoyo && (loop % 2) == 1) ? length_ - position : position;
    if (loop != prevLoop_) {
        if (!yoyo) {
            RewindChildren();
            prevPos_ = 0.0f;
        }
        prevLoop_ = loop;
    }
    // The sequence's own ease bends its timeline.
    if (ease_ != Ease::Linear && length_ > 0.0f) p = EaseValue(p / length_) * length_;
    // A callback may drop the last outside reference to this sequence, or kill it, which is why
    // the loops also test active_.
    TweenPtr keep = shared_from_this();
    if (p >= prevPos_) {
        for (size_t i = 0; i < items_.size() && active_; ++i) {
            Item& item = items_[i];
            if (item.start > p) break;
            if (item.callback) {
                if (item.firedLoop != loop) {
                    // Set before the call, so a callback that seeks within the same loop does not
                    // fire itself again.
                    item.firedLoop = loop;
                    TweenCallback cb = item.callback;
                    cb();
                }
            } else if (item.tween) {
                item.tween->SeekNested(p - item.start);
            }
        }
    } else {
        // Undoes later items before earlier ones. Children not yet started are skipped because
        // SeekNested could start them, and callbacks do not fire on the way back.
        for (size_t i = items_.size(); i-- > 0 && active_;) {
            Item& item = items_[i];
            if (item.tween && item.tween->started_) item.tween->SeekNested(std::max(0.0f, p - item.start));
        }
    }
    prevPos_ = p;
}

}  // namespace engine
