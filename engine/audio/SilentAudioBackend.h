#pragma once
// The backend used when there is no audio device (CI, headless runs): nothing is heard. It
// keeps the last state handed to each voice, so tests can see what would have been played.
#include <map>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SilentAudioBackend : public AudioBackend {
public:
    const char* name() const override { return "silent"; }
    bool silent() const override { return true; }
    int CreateVoice() override;
    void DestroyVoice(int voice) override;
    void UpdateVoice(int voice, const AudioVoiceState& state) override;
    void UpdateListener(const AudioListenerState& listener) override { listener_ = listener; }

    // The last state of a voice; null when the voice does not exist.
    const AudioVoiceState* voice(int id) const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    const AudioListenerState& listener() const { return listener_; }

private:
    std::map<int, AudioVoiceState> voices_;
    AudioListenerState listener_;
    int next_ = 1;
};

}  // namespace engine
