#pragma once

#include <initializer_list>
#include <vector>

#include "engine/math/Keyframe.h"

namespace engine {

// A function of time through keys, cubic Hermite between neighbours (the left key's out tangent and the
// right key's in tangent), holding the end values outside the keys. Keys stay sorted by time, one per time.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys) { set_keys(std::vector<Keyframe>(keys)); }
    explicit AnimationCurve(std::vector<Keyframe> keys) { set_keys(std::move(keys)); }

    // A straight line between two keys (tangents along it); an empty curve if the times are equal.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // Flat at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    const std::vector<Keyframe>& keys() const { return keys_; }
    // Sorted by time; of keys sharing a time the first given is kept.
    void set_keys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int index) const { return keys_[static_cast<std::size_t>(index)]; }

    // 0 for an empty curve.
    float Evaluate(float time) const;

    // The new key's index, or -1 (curve unchanged) when a key already sits at that time.
    int AddKey(const Keyframe& key);
    // A key with flat tangents.
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Ignored when index is out of range.
    void RemoveKey(int index);
    // Replaces the key at index and returns its new index. When another key already sits at the new time,
    // or index is out of range, the curve is unchanged and the answer is index (or -1 when out of range).
    int MoveKey(int index, const Keyframe& key);
    void ClearKeys() { keys_.clear(); }

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine
