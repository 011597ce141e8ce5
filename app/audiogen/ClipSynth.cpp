/*
 * Clips are float buffers at kRate, edited in place: noise or tones fill them, the filters colour
 * them, and Shape and Mix layer them. Finish belongs last, because it measures the final peak and
 * anything added afterwards would shift the level.
 */
#include "app/audiogen/ClipSynth.h"

#include <algorithm>
#include <cmath>

namespace audiogen {

namespace {
constexpr float kTwoPi = 6.28318530718f;

// Per-sample smoothing factor: a 900 Hz cutoff gives 1 - exp(-0.256), about 0.23.
float Coefficient(float cutoff) {
    return 1.0f - std::exp(-kTwoPi * cutoff / kRate);
}
}  // namespace

float Noise::Next() {
    // xorshift32: the same clips on every machine.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits fit a float exactly; dividing by 2^23 gives 0 up to just under 2, so the
    // result never reaches 1.
    return static_cast<float>(state_ >> 8) / static_cast<float>(1 << 23) - 1.0f;
}

int Frames(float seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

Buffer WhiteNoise(int frames, uint32_t seed) {
    Noise n(seed);
    Buffer b(frames);
    for (float& s : b) s = n.Next();
    return b;
}

void LowPass(Buffer& b, float cutoff, bool circular) {
    if (b.empty()) return;
    float a = Coefficient(cutoff), y = 0.0f;
    // This pass only warms up y; the samples change in the next one.
    if (circular)
        for (float x : b) y += a * (x - y);
    for (float& x : b) {
        y += a * (x - y);
        x = y;
    }
}

void HighPass(Buffer& b, float cutoff, bool circular) {
    Buffer low = b;
    LowPass(low, cutoff, circular);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

void AddTone(Buffer& b, float amp, const std::function<float(float)>& hz, float phase) {
    // Double phase keeps whole-cycle loops whole after a second of steps.
    double p = phase;
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        b[i] += amp * static_cast<float>(std::sin(p));
        p += 2.0 * M_PI * hz(t) / kRate;
        // One subtraction is enough while hz stays below kRate.
        if (p > 2.0 * M_PI) p -= 2.0 * M_PI;
    }
}

void Shape(Buffer& b, const std::function<float(float)>& gain) {
    for (size_t i = 0; i < b.size(); ++i) b[i] *= gain(static_cast<float>(i) / kRate);
}

void Mix(Buffer& into, const Buffer& add, float gain, int offset, bool wrap) {
    for (size_t i = 0; i < add.size(); ++i) {
        long j = offset + static_cast<long>(i);
        if (wrap) j %= static_cast<long>(into.size());
        // Without wrap, a tail past the end is dropped.
        if (j >= 0 && j < static_cast<long>(into.size())) into[j] += gain * add[i];
    }
}

void Finish(Buffer& b, float peak, bool loop) {
    float m = 0.0f;
    for (float s : b) m = std::max(m, std::fabs(s));
    if (m > 0.0f)
        for (float& s : b) s *= peak / m;
    // Fading a loop would leave a dip at its seam.
    if (loop) return;
    // 66 frames, or half of a shorter clip so the fades never overlap.
    int fade = std::min<int>(Frames(0.003f), static_cast<int>(b.size() / 2));
    for (int i = 0; i < fade; ++i) {
        float g = static_cast<float>(i) / fade;
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

}  // namespace audiogen
