/*
 * Connects the toggles of the controls panel to GameSettings. Awake handles each group on its own:
 * it shows the stored choice, then adds listeners that store a new choice. Input style and gearbox
 * changes also raise the static OnControlsChange, whose handlers outlive any single panel and are
 * therefore cleared by the engine reset. A group with a toggle missing is left unwired.
 */
#include "game/Common/PlayerSettings/UI/ControlsSettingsController.h"

#include <initializer_list>
#include <utility>

#include "engine/core/PlayerLoop.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Firebase/AnalyticsMan.h"

namespace XQ::Common::Settings {

namespace {

// Called at start-up and from every Awake; the flag makes sure the hook is registered once.
void AddReset() {
    static bool added = false;
    if (added) return;
    added = true;
    engine::PlayerLoop::AddResetHook([] { ControlsSettingsController::ResetStatics(); });
}
// At start-up too, so handlers added before the first panel exists are cleared as well.
const bool resetHooked = (AddReset(), true);

// Shows one exclusive group: the toggle that should be on first (its group then turns the
// others off), then the rest off.
void ShowGroup(std::initializer_list<std::pair<engine::Toggle*, bool>> toggles) {
    // Two passes, because the toggle to be on may stand anywhere in the list. Empty toggles are
    // skipped.
    for (const auto& [t, on] : toggles)
        if (t && on) t->set_isOn(true);
    for (const auto& [t, on] : toggles)
        if (t && !on) t->set_isOn(false);
}

}  // namespace

void ControlsSettingsController::ResetStatics() {
    OnControlsChange.Clear();
}

void ControlsSettingsController::Awake() {
    AddReset();
    // Every group's state is shown before its listeners are added, so opening the panel stores
    // and raises nothing.
    if (KMHSpeedUnits && MPHSpeedUnits) {
        const SpeedUnits unit = GameSettings::SpeedUnit();
        ShowGroup({{KMHSpeedUnits.get(), unit == SpeedUnits::KMH}, {MPHSpeedUnits.get(), unit == SpeedUnits::MPH}});
        // A switch changes both toggles of the pair, so both listeners may run. Each derives the
        // same unit from its own state: picking MPH gives MPH from the toggle going on and from
        // KMH going off, whichever is called first.
        KMHSpeedUnits->onValueChanged.Add(
            [](bool on) { GameSettings::set_SpeedUnit(on ? SpeedUnits::KMH : SpeedUnits::MPH); });
        MPHSpeedUnits->onValueChanged.Add(
            [](bool on) { GameSettings::set_SpeedUnit(on ? SpeedUnits::MPH : SpeedUnits::KMH); });
    }
    if (Buttons && Steering && Gyro) {
        const CarInputType input = GameSettings::CarInput();
        ShowGroup({{Buttons.get(), input == CarInputType::Buttons},
                   {Steering.get(), input == CarInputType::Steering},
                   {Gyro.get(), input == CarInputType::Gyro}});
        // The listener keeps copies of the style and event name and no pointer to the panel, so it
        // stays usable after Awake returns.
        auto listen = [](engine::Toggle* t, CarInputType style, const char* event) {
            std::string name = event;
            t->onValueChanged.Add([style, name](bool on) {
                // With three styles, a toggle going off does not tell which one was picked, so
                // only the one going on stores. The event is raised for both, so a handler must
                // cope with more than one call per switch.
                if (on) GameSettings::set_CarInput(style);
                OnControlsChange.Invoke();
                AnalyticsMan::LogEvent(name);
            });
        };
        listen(Steering.get(), CarInputType::Steering, "settings_steering_bttn");
        listen(Buttons.get(), CarInputType::Buttons, "settings_buttons_bttn");
        listen(Gyro.get(), CarInputType::Gyro, "settings_gyro_bttn");
    }
    if (ManualGear && AutomaticGear) {
        const CarTransmissionType gear = GameSettings::CarTransmission();
        ShowGroup({{ManualGear.get(), gear == CarTransmissionType::Manual},
                   {AutomaticGear.get(), gear == CarTransmissionType::Automatic}});
        // Mirrored like the speed units: either toggle alone is enough to work out the new
        // gearbox. The value is stored before the event, so handlers already read the new one.
        ManualGear->onValueChanged.Add([](bool on) {
            GameSettings::set_CarTransmission(on ? CarTransmissionType::Manual : CarTransmissionType::Automatic);
            OnControlsChange.Invoke();
        });
        AutomaticGear->onValueChanged.Add([](bool on) {
            GameSettings::set_CarTransmission(on ? CarTransmissionType::Automatic : CarTransmissionType::Manual);
            OnControlsChange.Invoke();
        });
    }
}

}  // namespace XQ::Common::Settings
