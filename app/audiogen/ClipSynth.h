#pragma once
// Small synthesis kit for the game's sound clips: seeded noise, one-pole filters that wrap
// around the buffer (so loops join without a click), tones, envelopes.
#include <cstdint>
#include <functional>
#include <vector>

namespace audiogen {

constexpr int kRate = 22050;
using Buffer = std::vector<float>;

// Deterministic noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    float Next();

private:
    uint32_t state_;
};

int Frames(float seconds);
Buffer WhiteNoise(int frames, uint32_t seed);
// One-pole low-pass with a cutoff in Hz. `circular` runs it twice so the end state feeds the
// start: a looped clip then has no seam.
void LowPass(Buffer& b, float cutoff, bool circular);
void HighPass(Buffer& b, float cutoff, bool circular);
// Adds a sine of amplitude `amp` whose frequency follows `hz(t)`; phase is carried over.
void AddTone(Buffer& b, float amp, const std::function<float(float)>& hz, float phase = 0.0f);
// Multiplies each sample by `gain(t)`.
void Shape(Buffer& b, const std::function<float(float)>& gain);
void Mix(Buffer& into, const Buffer& add, float gain, int offset = 0, bool wrap = false);
// Peak to `peak`, with short fades at both ends unless the clip loops.
void Finish(Buffer& b, float peak, bool loop);

}  // namespace audiogen
