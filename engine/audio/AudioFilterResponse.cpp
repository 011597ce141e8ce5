/*
 * Evaluates second-order filter magnitudes from the ratio of frequency to cutoff, and averages
 * their power over a band.
 */
#include "engine/audio/AudioFilterResponse.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Both ends must be above zero, because each step multiplies. From 5000 to 20000 is two octaves,
// so 9 points are taken; the small margin on hi keeps rounding from losing the last one.
template <class F>
float Band(float from, float to, F response) {
    float lo = std::min(from, to), hi = std::max(from, to);
    float sum = 0.0f;
    int n = 0;
    for (float f = lo; f <= hi * 1.0001f; f *= 1.189207f) {  // 2^(1/4)
        float r = response(f);
        sum += r * r;
        ++n;
    }
    return n ? std::sqrt(sum / n) : 1.0f;
}

}  // namespace

// At the cutoff a is 0, so the result is q itself.
float AudioFilterResponse::LowPass(float frequency, float cutoff, float q) {
    float r = frequency / cutoff;
    float a = 1.0f - r * r, b = r / q;
    return 1.0f / std::sqrt(a * a + b * b);
}

float AudioFilterResponse::HighPass(float frequency, float cutoff, float q) {
    float r = frequency / cutoff;
    float a = 1.0f - r * r, b = r / q;
    return r * r / std::sqrt(a * a + b * b);
}

float AudioFilterResponse::LowPassBand(float from, float to, float cutoff, float q) {
    return Band(from, to, [&](float f) { return LowPass(f, cutoff, q); });
}

float AudioFilterResponse::HighPassBand(float from, float to, float cutoff, float q) {
    return Band(from, to, [&](float f) { return HighPass(f, cutoff, q); });
}

}  // namespace engine
