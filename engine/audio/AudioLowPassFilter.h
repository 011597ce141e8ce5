#pragma once
// Cuts the high frequencies of every audio source on the same object.
#include "engine/core/Component.h"

namespace engine {

class AudioLowPassFilter : public Component {
    ENGINE_COMPONENT(AudioLowPassFilter)
public:
    // Hz, kept within 10..22000.
    float cutoffFrequency() const { return cutoffFrequency_; }
    void set_cutoffFrequency(float hz);
    // Resonance Q, kept within 1..10.
    float lowpassResonanceQ() const { return lowpassResonanceQ_; }
    void set_lowpassResonanceQ(float q);

    // The output filter is a shelf above this frequency; its gain stands for the filter's
    // response up there (1 = no change).
    static constexpr float kReferenceFrequency = 5000.0f;
    float shelfGain() const;

    void Awake() override;

    template <class Self, class V>
    static void VisitFields(Self& self, V& v) {
        v("cutoffFrequency", self.cutoffFrequency_);
        v("lowpassResonanceQ", self.lowpassResonanceQ_);
    }

private:
    float cutoffFrequency_ = 5000.0f;
    float lowpassResonanceQ_ = 1.0f;
};

}  // namespace engine
