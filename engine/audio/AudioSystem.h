#pragma once
// The audio layer's global side: which output is in use, the sources and listeners alive,
// and the frame step (after LateUpdate) that moves play positions and feeds the output.
//
// Until a device is opened the output is silent, so tests and headless runs need nothing:
// sources still play, keep time and end. The game opens the device once at start-up:
//   engine::AudioSystem::OpenDevice();   // falls back to silence when there is none
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioSource;
class AudioListener;
class SilentAudioBackend;
class OpenALAudioBackend;

class AudioSystem {
public:
    // Opens the sound card through OpenAL (the named device, or the default). With no device,
    // or with CARGAME_AUDIO=off in the environment, stays silent and answers false.
    static bool OpenDevice(const std::string& deviceName = {});
    // An OpenAL device that renders into memory on request; false when unavailable.
    static bool OpenLoopback(int frequency = 44100);
    // Back to the silent output (every voice is released first).
    static void UseSilent();

    static AudioBackend& backend();
    static bool silent();
    // The current output when it is of that kind, else null.
    static SilentAudioBackend* silentBackend();
    static OpenALAudioBackend* openALBackend();

    // The frame step; the loop runs it after LateUpdate with the frame's real time.
    static void Update(float deltaSeconds);
    // Plugs the frame step and the reset into the loop (done on first use).
    static void Install();
    // Releases every voice, clears listener pause and volume, and returns to silence.
    static void Reset();

    // Bookkeeping of live components.
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static void Register(AudioListener* listener);
    static void Unregister(AudioListener* listener);
    static AudioListener* currentListener();
    static const std::vector<AudioSource*>& sources();
    // False once the audio state is torn down at process exit.
    static bool alive();

private:
    static void SwapBackend(std::unique_ptr<AudioBackend> next);
};

}  // namespace engine
