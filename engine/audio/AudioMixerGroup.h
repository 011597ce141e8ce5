#pragma once
// One bus of an audio mixer. A source routed to a group is scaled by the group's volume and
// by the volume of every group above it.
#include <memory>
#include <string>

#include "engine/core/Resources.h"

namespace engine {

class AudioMixer;

class AudioMixerGroup : public Asset {
public:
    AudioMixerGroup(std::string groupName, std::shared_ptr<AudioMixerGroup> parent);

    // The mixer holding this group; null once the mixer is gone.
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }
    const std::shared_ptr<AudioMixerGroup>& parent() const { return parent_; }

    // The group's own volume in decibels (the value of its exposed parameter when it has one).
    float volumeDecibels() const { return volumeDb_; }
    // This group's linear gain times that of its parents.
    float linearGain() const;

private:
    friend class AudioMixer;
    std::weak_ptr<AudioMixer> mixer_;
    std::shared_ptr<AudioMixerGroup> parent_;
    float volumeDb_ = 0.0f;
    float defaultDb_ = 0.0f;
};

}  // namespace engine
