#pragma once
// The sound panel: five optional volume sliders (linear, their range set in the scene) bound
// to the stored volumes.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

namespace XQ::Common::Settings {

class SoundSettingsController : public engine::Component {
    ENGINE_COMPONENT(SoundSettingsController)
public:
    engine::Ref<engine::Slider> MasterVolumeSlider;
    engine::Ref<engine::Slider> MusicVolumeSlider;
    engine::Ref<engine::Slider> RadioVolumeSlider;
    engine::Ref<engine::Slider> SFXVolumeSlider;
    engine::Ref<engine::Slider> VoiceVolumeSlider;
    ENGINE_FIELDS(MasterVolumeSlider, MusicVolumeSlider, RadioVolumeSlider, SFXVolumeSlider, VoiceVolumeSlider)

    void Start() override;
    // Takes its own listeners off the sliders (other components' listeners stay).
    void OnDestroy() override;

private:
    std::array<engine::Ref<engine::Slider>, 5> wired_;
    std::array<engine::EventToken, 5> tokens_{};
};

}  // namespace XQ::Common::Settings
