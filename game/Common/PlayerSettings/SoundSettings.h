#pragma once
// The five volumes, stored in decibels under keys that are also the names of the game mixer's
// parameters ("Master", "Music", "Radio", "SFX", "Voice"). The properties are linear amplitudes
// (1.0 = 0 dB); every change is stored at once and, once a mixer was handed over, applied.
#include <memory>

namespace engine {
class AudioMixer;
}

namespace XQ::Common::Settings {

class SoundSettings {
public:
    // Keeps the mixer and applies the five stored levels to it.
    static void Initialize(std::shared_ptr<engine::AudioMixer> mixer);
    static std::shared_ptr<engine::AudioMixer> MainAudioMixer();

    static float MasterVolume();
    static void set_MasterVolume(float value);
    static float MusicVolume();
    static void set_MusicVolume(float value);
    static float RadioVolume();
    static void set_RadioVolume(float value);
    static float SFXVolume();
    static void set_SFXVolume(float value);
    static float VoiceVolume();
    static void set_VoiceVolume(float value);

    // 20 log10(linear), with the mixer's floor of -80 dB for 0, for negative or tiny values
    // and for a non-number.
    static float LinearToDecibel(float linear);
    static float DecibelToLinear(float dB);

    // Forgets the mixer (also run by the engine reset).
    static void ResetForTesting();

private:
    static float Get(const char* key);
    static void Set(const char* key, float linear);
};

}  // namespace XQ::Common::Settings
