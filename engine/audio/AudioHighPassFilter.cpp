/*
 * Turns a cutoff and resonance into one gain for the low shelf, which AudioSource multiplies into
 * its voices.
 */
#include "engine/audio/AudioHighPassFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioFilterResponse.h"
#include "engine/math/Mathf.h"

namespace engine {

void AudioHighPassFilter::set_cutoffFrequency(float hz) {
    cutoffFrequency_ = Mathf::ClampFinite(hz, 10.0f, 22000.0f, 5000.0f);
}
void AudioHighPassFilter::set_highpassResonanceQ(float q) {
    highpassResonanceQ_ = Mathf::ClampFinite(q, 1.0f, 10.0f, 1.0f);
}

// VisitFields hands out the fields directly, so their values pass through the setters here.
void AudioHighPassFilter::Awake() {
    set_cutoffFrequency(cutoffFrequency_);
    set_highpassResonanceQ(highpassResonanceQ_);
}

float AudioHighPassFilter::shelfGain() const {
    float g =
        AudioFilterResponse::HighPassBand(20.0f, kReferenceFrequency, cutoffFrequency_, highpassResonanceQ_);
    // Resonance can lift the band's average above 1.
    return std::clamp(g, 0.0f, 1.0f);
}

}  // namespace engine
