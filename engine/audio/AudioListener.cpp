/*
 * Keeps the global pause and volume, and enters or removes listeners in AudioSystem as they are
 * enabled, disabled or destroyed.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"

namespace engine {

namespace {
// Shared by all listeners and kept when none exists.
bool gPause = false;
float gVolume = 1.0f;
}  // namespace

bool AudioListener::pause() {
    return gPause;
}
void AudioListener::set_pause(bool value) {
    gPause = value;
}
float AudioListener::volume() {
    return gVolume;
}
void AudioListener::set_volume(float value) {
    // NaN and infinities give silence, not full volume.
    gVolume = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

AudioListener* AudioListener::current() {
    return AudioSystem::currentListener();
}

AudioListener::~AudioListener() {
    AudioSystem::Unregister(this);
}

void AudioListener::OnEnable() {
    AudioSystem::Register(this);
}
void AudioListener::OnDisable() {
    AudioSystem::Unregister(this);
}

}  // namespace engine
