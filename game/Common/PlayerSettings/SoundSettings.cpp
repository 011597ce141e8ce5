/*
 * Converts between the linear volumes callers use and the decibels that are stored and sent to the
 * mixer. A setter writes storage first and the mixer second, while a getter reads storage alone,
 * so volumes can be read and changed before Initialize has supplied a mixer. Initialize then
 * brings the mixer up to the stored levels.
 */
#include "game/Common/PlayerSettings/SoundSettings.h"

#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"

namespace XQ::Common::Settings {

namespace {
// A volume added to the class needs its key here too, or its stored level is not applied at
// start-up.
constexpr const char* kKeys[] = {"Master", "Music", "Radio", "SFX", "Voice"};
constexpr float kFloor = -80.0f;

std::shared_ptr<engine::AudioMixer>& Mixer() {
    static std::shared_ptr<engine::AudioMixer> mixer;
    static bool resetAdded = false;
    if (!resetAdded) {
        resetAdded = true;
        engine::PlayerLoop::AddResetHook([] { SoundSettings::ResetForTesting(); });
    }
    return mixer;
}
}  // namespace

// 0.5 gives about -6 dB and 0.1 gives -20 dB; 0.0001 is where the floor is reached. There is no
// upper limit: 2.0 gives about +6 dB.
float SoundSettings::LinearToDecibel(float linear) {
    if (!(linear > 0.0f)) return kFloor;  // 0, negative or NaN
    float dB = 20.0f * std::log10(linear);
    return dB < kFloor ? kFloor : dB;
}

// Does not undo the floor: a volume set to 0 is stored as -80 dB and reads back as 0.0001.
float SoundSettings::DecibelToLinear(float dB) {
    return std::pow(10.0f, dB / 20.0f);
}

void SoundSettings::Initialize(std::shared_ptr<engine::AudioMixer> mixer) {
    // A null mixer leaves the one handed over earlier in place.
    if (!mixer) {
        engine::Log::Error("SoundSettings: Main AudioMixer can not be null.");
        return;
    }
    Mixer() = mixer;
    // A level never stored counts as 0 dB, which is full volume.
    for (const char* key : kKeys) mixer->SetFloat(key, engine::PlayerPrefs::GetFloat(key, 0.0f));
}

std::shared_ptr<engine::AudioMixer> SoundSettings::MainAudioMixer() {
    return Mixer();
}

float SoundSettings::Get(const char* key) {
    return DecibelToLinear(engine::PlayerPrefs::GetFloat(key, 0.0f));
}

void SoundSettings::Set(const char* key, float linear) {
    float dB = LinearToDecibel(linear);
    // Stored before the mixer is checked, so a change made too early is kept and takes effect at
    // Initialize.
    engine::PlayerPrefs::SetFloat(key, dB);
    auto& mixer = Mixer();
    if (!mixer) {
        engine::Log::Error("SoundSettings was not initialized !!");
        return;
    }
    mixer->SetFloat(key, dB);
}

float SoundSettings::MasterVolume() {
    return Get("Master");
}
void SoundSettings::set_MasterVolume(float v) {
    Set("Master", v);
}
float SoundSettings::MusicVolume() {
    return Get("Music");
}
void SoundSettings::set_MusicVolume(float v) {
    Set("Music", v);
}
float SoundSettings::RadioVolume() {
    return Get("Radio");
}
void SoundSettings::set_RadioVolume(float v) {
    Set("Radio", v);
}
float SoundSettings::SFXVolume() {
    return Get("SFX");
}
void SoundSettings::set_SFXVolume(float v) {
    Set("SFX", v);
}
float SoundSettings::VoiceVolume() {
    return Get("Voice");
}
void SoundSettings::set_VoiceVolume(float v) {
    Set("Voice", v);
}

void SoundSettings::ResetForTesting() {
    Mixer().reset();
}

}  // namespace XQ::Common::Settings
