/*
 * Turns a cutoff and resonance into one gain for the high shelf; AudioSource multiplies the gains
 * of several enabled filters.
 */
#include "engine/audio/AudioLowPassFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioFilterResponse.h"
#include "engine/math/Mathf.h"

namespace engine {

void AudioLowPassFilter::set_cutoffFrequency(float hz) {
    cutoffFrequency_ = Mathf::ClampFinite(hz, 10.0f, 22000.0f, 5000.0f);
}
void AudioLowPassFilter::set_lowpassResonanceQ(float q) {
    lowpassResonanceQ_ = Mathf::ClampFinite(q, 1.0f, 10.0f, 1.0f);
}

void AudioLowPassFilter::Awake() {
    // Values read from a file skip the setters.
    set_cutoffFrequency(cutoffFrequency_);
    set_lowpassResonanceQ(lowpassResonanceQ_);
}

float AudioLowPassFilter::shelfGain() const {
    // The band spans two octaves up from the shelf frequency.
    float g =
        AudioFilterResponse::LowPassBand(kReferenceFrequency, 20000.0f, cutoffFrequency_, lowpassResonanceQ_);
    // With a high Q and a cutoff inside the band, the average can pass 1.
    return std::clamp(g, 0.0f, 1.0f);
}

}  // namespace engine
