#pragma once
// Magnitude of second-order low- and high-pass responses, averaged over a band, for mapping a
// filter's cutoff and resonance onto a shelf gain.
namespace engine {

struct AudioFilterResponse {
    static float LowPass(float frequency, float cutoff, float q);
    static float HighPass(float frequency, float cutoff, float q);
    // Root mean square of the response at octave quarters from `from` to `to` (either order).
    static float LowPassBand(float from, float to, float cutoff, float q);
    static float HighPassBand(float from, float to, float cutoff, float q);

};

}  // namespace engine
