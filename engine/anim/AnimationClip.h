#pragma once
// Keyframed motion of a tree of transforms: tracks of position, rotation or scale keyed by the
// transform's path from the animated root ("Armature/Hips/Spine"). Clips come from model files
// (Resources::Load<AnimationClip>("Characters/Hero#Walk")) or are built in code.
//
//   auto clip = std::make_shared<engine::AnimationClip>();
//   clip->AddTrack("Hips", engine::TrackProperty::Position, {0, 1}, {{0, 0, 0, 0}, {0, 0, 1, 0}});
//   engine::Vector4 p = clip->tracks[0].Sample(0.5f);   // (0, 0, 0.5)
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

enum class TrackProperty { Position, Rotation, Scale };
enum class TrackInterpolation { Step, Linear, CubicSpline };

struct AnimationTrack {
    std::string path;  // transform path from the animated root; "" is the root itself
    TrackProperty property = TrackProperty::Position;
    TrackInterpolation interpolation = TrackInterpolation::Linear;
    std::vector<float> times;  // ascending, seconds
    // One value a key (x, y, z[, w]); rotations are quaternions (x, y, z, w). CubicSpline keys
    // hold three: in-tangent, value, out-tangent.
    std::vector<Vector4> values;

    int keyCount() const { return static_cast<int>(times.size()); }
    // The value at `time` (held before the first and after the last key). Rotations come back
    // normalised and interpolated along the shorter arc.
    Vector4 Sample(float time) const;
    Vector3 SamplePosition(float time) const { return Vector3(Sample(time)); }
    Quaternion SampleRotation(float time) const;
};

class AnimationClip : public Asset {
public:
    std::vector<AnimationTrack> tracks;
    float length = 0.0f;      // seconds: the last key of any track
    float frameRate = 30.0f;  // informative
    bool isPlaceholder = false;

    AnimationTrack& AddTrack(std::string path, TrackProperty property, std::vector<float> times,
                             std::vector<Vector4> values,
                             TrackInterpolation interpolation = TrackInterpolation::Linear);
    void RecalculateLength();
    // Index of the track of `path` and `property`, or -1.
    int FindTrack(const std::string& path, TrackProperty property) const;

    // An empty clip a second long: stands in for a clip that could not be found.
    static std::shared_ptr<AnimationClip> Placeholder(const std::string& name);
};

inline Vector4 ToVector4(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion ToQuaternion(Vector4 v) {
    return {v.x, v.y, v.z, v.w};
}

}  // namespace engine
