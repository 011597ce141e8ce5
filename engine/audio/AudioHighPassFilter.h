#pragma once
// Cuts the low frequencies of every audio source on the same object.
#include "engine/core/Component.h"

namespace engine {

class AudioHighPassFilter : public Component {
    ENGINE_COMPONENT(AudioHighPassFilter)
public:
    // Hz, kept within 10..22000.
    float cutoffFrequency() const { return cutoffFrequency_; }
    void set_cutoffFrequency(float hz);
    // Resonance Q, kept within 1..10.
    float highpassResonanceQ() const { return highpassResonanceQ_; }
    void set_highpassResonanceQ(float q);

    // The output filter is a shelf below this frequency; its gain stands for the filter's
    // response down there (1 = no change).
    static constexpr float kReferenceFrequency = 250.0f;
    float shelfGain() const;

    void Awake() override;

    template <class Self, class V>
    static void VisitFields(Self& self, V& v) {
        v("cutoffFrequency", self.cutoffFrequency_);
        v("highpassResonanceQ", self.highpassResonanceQ_);
    }

private:
    float cutoffFrequency_ = 5000.0f;
    float highpassResonanceQ_ = 1.0f;
};

}  // namespace engine
