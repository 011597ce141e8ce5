/*
 * Keeps the latest state of each voice in a map under a rising id; updates and destroys of unknown
 * ids do nothing.
 */
#include "engine/audio/SilentAudioBackend.h"

namespace engine {

int SilentAudioBackend::CreateVoice() {
    int id = next_++;
    voices_[id] = AudioVoiceState{};
    return id;
}

void SilentAudioBackend::DestroyVoice(int voice) {
    voices_.erase(voice);
}

void SilentAudioBackend::UpdateVoice(int voice, const AudioVoiceState& state) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second = state;
}

// The pointer stays valid until DestroyVoice, since map nodes do not move.
const AudioVoiceState* SilentAudioBackend::voice(int id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

}  // namespace engine
