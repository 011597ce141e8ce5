/*
 * Evaluates keyframed tracks and assembles them into clips. Sample finds the two keys around a
 * time and blends them by the track's interpolation, working on Vector4 for every property and
 * normalising rotations at the end. AddTrack keeps the clip's length in step with its tracks.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Vector4 Lerp4(Vector4 a, Vector4 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vector4 Scale4(Vector4 a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
Vector4 Add4(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

// A quaternion of almost no length has no usable direction, so identity is returned instead of
// dividing by it.
Vector4 NormalizeQ(Vector4 q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (len < 1e-12f) return {0, 0, 0, 1};
    return Scale4(q, 1.0f / len);
}

}  // namespace

Vector4 AnimationTrack::Sample(float time) const {
    size_t n = times.size();
    bool cubic = interpolation == TrackInterpolation::CubicSpline;
    size_t stride = cubic ? 3 : 1;
    // A track without keys, or with too few values for them, yields the neutral value of its
    // property: identity, unit scale or zero.
    if (n == 0 || values.size() < n * stride)
        return property == TrackProperty::Rotation ? Vector4(0, 0, 0, 1)
               : property == TrackProperty::Scale  ? Vector4(1, 1, 1, 0)
                                                   : Vector4::zero();
    // Cubic keys store three entries with the value in the middle: key 2 reads values[7], against
    // values[2] otherwise.
    auto value = [&](size_t k) { return values[k * stride + (cubic ? 1 : 0)]; };
    Vector4 out;
    if (n == 1 || time <= times.front()) {
        out = value(0);
    } else if (time >= times.back()) {
        out = value(n - 1);
    } else {
        // The checks above leave time strictly between the first and last key, so both indices are
        // valid. With times {0, 1, 2} and time 1, hi is 2, lo is 1 and t is 0.
        size_t hi = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
        size_t lo = hi - 1;
        float span = times[hi] - times[lo];
        float t = span > 0.0f ? (time - times[lo]) / span : 0.0f;
        if (interpolation == TrackInterpolation::Step) {
            out = value(lo);
        } else if (cubic) {
            // Hermite with the stored tangents scaled by the key span.
            float t2 = t * t, t3 = t2 * t;
            Vector4 p0 = value(lo), p1 = value(hi);
            // The segment uses the out-tangent of its first key and the in-tangent of its second.
            Vector4 m0 = Scale4(values[lo * 3 + 2], span), m1 = Scale4(values[hi * 3], span);
            out = Add4(Add4(Scale4(p0, 2 * t3 - 3 * t2 + 1), Scale4(m0, t3 - 2 * t2 + t)),
                       Add4(Scale4(p1, -2 * t3 + 3 * t2), Scale4(m1, t3 - t2)));
        } else if (property == TrackProperty::Rotation) {
            Vector4 a = value(lo), b = value(hi);
            float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
            // q and -q are the same rotation; flipping one makes the blend take the shorter way.
            if (dot < 0.0f) b = -b, dot = -dot;
            // Keys closer than about 36 degrees: the normalised lerp below strays from the arc by
            // well under half a degree and costs no trigonometry.
            out = dot > 0.95f ? Lerp4(a, b, t)
                              : ToVector4(Quaternion::SlerpUnclamped(ToQuaternion(a), ToQuaternion(b), t));
        } else {
            out = Lerp4(value(lo), value(hi), t);
        }
    }
    return property == TrackProperty::Rotation ? NormalizeQ(out) : out;
}

Quaternion AnimationTrack::SampleRotation(float time) const {
    return ToQuaternion(Sample(time));
}

// The returned reference is into `tracks`, so adding another track may invalidate it.
AnimationTrack& AnimationClip::AddTrack(std::string path, TrackProperty property, std::vector<float> times,
                                        std::vector<Vector4> values, TrackInterpolation interpolation) {
    AnimationTrack t;
    t.path = std::move(path);
    t.property = property;
    t.interpolation = interpolation;
    t.times = std::move(times);
    t.values = std::move(values);
    tracks.push_back(std::move(t));
    RecalculateLength();
    return tracks.back();
}

// Relies on ascending times, taking each track's last key: tracks ending at 1.5 and 2 give 2. A
// length set by hand is overwritten, and a clip without keys gets 0.
void AnimationClip::RecalculateLength() {
    length = 0.0f;
    for (const auto& t : tracks)
        if (!t.times.empty()) length = std::max(length, t.times.back());
}

int AnimationClip::FindTrack(const std::string& path, TrackProperty property) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].property == property && tracks[i].path == path) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<AnimationClip> AnimationClip::Placeholder(const std::string& name) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = 1.0f;
    c->isPlaceholder = true;
    return c;
}

}  // namespace engine
