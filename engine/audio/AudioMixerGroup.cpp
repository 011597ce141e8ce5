#include "engine/audio/AudioMixerGroup.h"

#include "engine/audio/AudioMixer.h"

namespace engine {

AudioMixerGroup::AudioMixerGroup(std::string groupName, std::shared_ptr<AudioMixerGroup> parent)
    : parent_(std::move(parent)) {
    name = std::move(groupName);
}

float AudioMixerGroup::linearGain() const {
    float gain = AudioMixer::DecibelToLinear(volumeDb_);
    // Parents are made first, so the chain has no cycles.
    for (auto* g = parent_.get(); g && gain > 0.0f; g = g->parent_.get())
        gain *= AudioMixer::DecibelToLinear(g->volumeDb_);
    return gain;
}

}  // namespace engine
