/*
 * Ties each volume slider to its SoundSettings getter and setter through one table, so all five
 * are wired by the same loop. Start records each slider with its listener token under the same
 * index, and OnDestroy uses these pairs to detach.
 */
#include "game/Common/PlayerSettings/UI/SoundSettingsController.h"

#include <string>

#include "engine/core/Log.h"
#include "game/Common/PlayerSettings/SoundSettings.h"

namespace XQ::Common::Settings {

void SoundSettingsController::Start() {
    struct Binding {
        engine::Slider* slider;
        const char* field;
        void (*set)(float);
        float (*get)();
    };
    const Binding bindings[5] = {
        {MasterVolumeSlider.get(), "MasterVolumeSlider", &SoundSettings::set_MasterVolume, &SoundSettings::MasterVolume},
        {MusicVolumeSlider.get(), "MusicVolumeSlider", &SoundSettings::set_MusicVolume, &SoundSettings::MusicVolume},
        {RadioVolumeSlider.get(), "RadioVolumeSlider", &SoundSettings::set_RadioVolume, &SoundSettings::RadioVolume},
        {SFXVolumeSlider.get(), "SFXVolumeSlider", &SoundSettings::set_SFXVolume, &SoundSettings::SFXVolume},
        {VoiceVolumeSlider.get(), "VoiceVolumeSlider", &SoundSettings::set_VoiceVolume, &SoundSettings::VoiceVolume},
    };
    for (size_t i = 0; i < 5; ++i) {
        const Binding& b = bindings[i];
        if (!b.slider) {
            engine::Log::Warning(std::string(b.field) + " field is empty.");
            continue;
        }
        // Copied out because the table is local to Start, while the listener runs long after it.
        auto set = b.set;
        tokens_[i] = b.slider->onValueChanged.Add([set](float v) { set(v); });
        wired_[i] = b.slider;
        // The listener is already on: a value that changes here is stored and applied again.
        b.slider->set_value(b.get());
    }
}

void SoundSettingsController::OnDestroy() {
    // Goes by the recorded slider, not the public field, since a token belongs to the slider that
    // issued it. Skipped or destroyed sliders give null here.
    for (size_t i = 0; i < 5; ++i)
        if (engine::Slider* s = wired_[i].get()) s->onValueChanged.Remove(tokens_[i]);
}

}  // namespace XQ::Common::Settings
