/*
 * Builds mixers from group and parameter lists, and registers loaders that read those lists from
 * JSON. A parameter is only a name pointing at a group: SetFloat, GetFloat and ClearFloat work on
 * that group's volume, so nothing is copied and sources routed to it see the change through
 * linearGain. The mixer owns its groups, the groups own their parents, and the link back to the
 * mixer is weak.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct MixerFile {
    std::vector<AudioMixer::GroupSpec> groups;
    std::vector<AudioMixer::ParameterSpec> exposedParameters;
    ENGINE_FIELDS(groups, exposedParameters)
};

float ClampDb(float db) {
    return std::clamp(db, AudioMixer::kMinDecibels, AudioMixer::kMaxDecibels);
}

[[maybe_unused]] const bool kLoadersRegistered = (AudioMixer::RegisterLoaders(), true);

}  // namespace

float AudioMixer::DecibelToLinear(float decibels) {
    // Written as a negated comparison so that NaN also gives 0.
    if (!(decibels > kMinDecibels)) return 0.0f;
    // 20 dB is a factor of 10 in amplitude: -6.0206 gives 0.5 and the ceiling of 20 gives 10.
    return std::pow(10.0f, std::min(decibels, kMaxDecibels) / 20.0f);
}

// Any bad entry drops the whole mixer; a half-built one is not returned.
std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name, const std::vector<GroupSpec>& groups,
                                               const std::vector<ParameterSpec>& parameters) {
    std::shared_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->name = std::move(name);
    auto fail = [&](const std::string& why) {
        Log::Error("[Audio] mixer \"" + mixer->name + "\": " + why);
        return nullptr;
    };
    for (const auto& spec : groups) {
        if (spec.name.empty()) return fail("a group has no name");
        if (mixer->FindGroup(spec.name)) return fail("group \"" + spec.name + "\" appears twice");
        std::shared_ptr<AudioMixerGroup> parent;
        if (!spec.parent.empty()) {
            // Only groups already added can be found, which forces parents to come first and rules
            // out cycles.
            parent = mixer->FindGroup(spec.parent);
            if (!parent)
                return fail("group \"" + spec.name + "\" names an unknown parent \"" + spec.parent + "\"");
        }
        auto group = std::make_shared<AudioMixerGroup>(spec.name, parent);
        // Held weakly: a strong pointer here would form an ownership loop with groups_ and keep
        // both alive.
        group->mixer_ = mixer;
        // The authored level is stored twice, so ClearFloat can restore it after SetFloat has
        // changed volumeDb_.
        group->volumeDb_ = group->defaultDb_ = std::isfinite(spec.volume) ? ClampDb(spec.volume) : 0.0f;
        mixer->groups_.push_back(group);
    }
    for (const auto& p : parameters) {
        auto group = mixer->FindGroup(p.group);
        if (p.name.empty() || !group) return fail("parameter \"" + p.name + "\" names an unknown group");
        if (mixer->parameters_.count(p.name)) return fail("parameter \"" + p.name + "\" appears twice");
        // Two parameters may name the same group; they then share one value, and the last write
        // wins.
        mixer->parameters_.emplace(p.name, group);
    }
    return mixer;
}

void AudioMixer::RegisterLoaders() {
    Resources::RegisterLoader<AudioMixer>([](const std::string& path) -> std::shared_ptr<AudioMixer> {
        auto text = Resources::ReadText(path + ".json");
        if (!text) return nullptr;
        MixerFile file;
        if (!ParseJson(*text, file, path + ".json")) return nullptr;
        auto slash = path.find_last_of('/');
        auto mixer = Create(slash == std::string::npos ? path : path.substr(slash + 1), file.groups,
                            file.exposedParameters);
        if (!mixer) return nullptr;
        mixer->path = path;
        for (auto& g : mixer->groups_) g->path = path + "/" + g->name;
        return mixer;
    });
    Resources::RegisterLoader<AudioMixerGroup>(
        [](const std::string& path) -> std::shared_ptr<AudioMixerGroup> {
            auto slash = path.find_last_of('/');
            // The last segment is the group: "audio/GameMixer/SFX" loads "audio/GameMixer" and
            // looks up "SFX". A path without a slash cannot name both.
            if (slash == std::string::npos) return nullptr;
            auto mixer = Resources::Load<AudioMixer>(path.substr(0, slash));
            return mixer ? mixer->FindGroup(path.substr(slash + 1)) : nullptr;
        });
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    auto it = parameters_.find(parameter);
    // NaN is refused because clamping would let it through; infinities are accepted and end at the
    // limits.
    if (it == parameters_.end() || std::isnan(decibels)) return false;
    it->second->volumeDb_ = ClampDb(decibels);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    auto it = parameters_.find(parameter);
    if (it == parameters_.end()) return false;
    decibels = it->second->volumeDb_;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    auto it = parameters_.find(parameter);
    if (it == parameters_.end()) return false;
    it->second->volumeDb_ = it->second->defaultDb_;
    return true;
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<std::shared_ptr<AudioMixerGroup>> out;
    for (const auto& g : groups_)
        if (g->name.find(subPath) != std::string::npos) out.push_back(g);
    return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view groupName) const {
    for (const auto& g : groups_)
        if (g->name == groupName) return g;
    return nullptr;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::masterGroup() const {
    // The first group in a mixer cannot have a parent, so null comes back only when there are no
    // groups.
    for (const auto& g : groups_)
        if (!g->parent()) return g;
    return nullptr;
}

std::vector<std::string> AudioMixer::exposedParameters() const {
    std::vector<std::string> out;
    // The map is sorted, so names come out in alphabetical order, not as authored.
    for (const auto& [name, group] : parameters_) out.push_back(name);
    return out;
}

}  // namespace engine
