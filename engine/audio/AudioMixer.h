#pragma once
// A mixer asset: a tree of groups (buses) and parameters exposed by name, in decibels, each
// driving the volume of one group.
//
// content/<path>.json:
//   { "groups": [ {"name": "Master"}, {"name": "SFX", "parent": "Master", "volume": 0} ],
//     "exposedParameters": [ {"name": "SFX", "group": "SFX"} ] }
//
//   auto mixer = engine::Resources::Load<engine::AudioMixer>("audio/GameMixer");
//   mixer->SetFloat("SFX", -6.0206f);                       // SFX sources now at half amplitude
//   auto sfx = engine::Resources::Load<engine::AudioMixerGroup>("audio/GameMixer/SFX");
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Resources.h"

namespace engine {

class AudioMixer : public Asset, public std::enable_shared_from_this<AudioMixer> {
public:
    struct GroupSpec {
        std::string name;
        std::string parent;   // empty for a top group
        float volume = 0.0f;  // decibels
        ENGINE_FIELDS(name, parent, volume)
    };
    struct ParameterSpec {
        std::string name;
        std::string group;
        ENGINE_FIELDS(name, group)
    };

    // Lowest and highest group volume. At the floor a group is silent.
    static constexpr float kMinDecibels = -80.0f;
    static constexpr float kMaxDecibels = 20.0f;

    // Builds a mixer; groups must come after their parents. Null (one error log) when a
    // parent or a parameter's group is unknown or a name repeats.
    static std::shared_ptr<AudioMixer> Create(std::string name, const std::vector<GroupSpec>& groups,
                                              const std::vector<ParameterSpec>& parameters);
    // The loaders behind Resources::Load<AudioMixer>("audio/GameMixer") (content/<path>.json)
    // and Resources::Load<AudioMixerGroup>("audio/GameMixer/SFX") (a group of that mixer).
    static void RegisterLoaders();

    // Sets an exposed parameter, clamped to [kMinDecibels, kMaxDecibels]. False for an unknown
    // name or a value that is not a number.
    bool SetFloat(std::string_view parameter, float decibels);
    // The parameter's current value; false for an unknown name.
    bool GetFloat(std::string_view parameter, float& decibels) const;
    // Returns the parameter to the group's authored volume; false for an unknown name.
    bool ClearFloat(std::string_view parameter);

    // Groups whose name contains `subPath` (all groups for an empty text), in authored order.
    std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view groupName) const;
    // The first top group ("Master" by convention).
    std::shared_ptr<AudioMixerGroup> masterGroup() const;
    const std::vector<std::shared_ptr<AudioMixerGroup>>& groups() const { return groups_; }
    std::vector<std::string> exposedParameters() const;

    // Decibels to linear amplitude; the floor and below give 0.
    static float DecibelToLinear(float decibels);

private:
    AudioMixer() = default;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::map<std::string, std::shared_ptr<AudioMixerGroup>, std::less<>> parameters_;
};

}  // namespace engine
