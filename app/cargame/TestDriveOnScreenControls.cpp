/*
 * Gathers touch buttons, pedals, joysticks and steering wheels into one Reading per call. Refresh
 * scans the scene and keeps references sorted by kind, with RoleOf deciding what a pedal does;
 * Read polls the named buttons, rescans if the lists are old, then adds what the kept controls
 * give. Each analog control is limited on its own, but the throttle, brake and steering totals are
 * not. Place is separate and only puts the prefab into the scene, so its controls count after the
 * next Refresh.
 */
#include "app/cargame/TestDriveOnScreenControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/input/TouchControls.h"
#include "game/TorvaCarController/Scripts/TorvaCarUIController.h"
#include "game/TorvaCarController/Scripts/TorvaCarUIJoystick.h"
#include "game/TorvaCarController/Scripts/TorvaCarUISteeringWheelController.h"

namespace {

std::string Lower(const std::string& s) {
    std::string out = s;
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool Has(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

// A control's output, 0 when it is not a finite number.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

TestDriveOnScreenControls::PedalRole TestDriveOnScreenControls::RoleOf(const std::string& objectName) {
    const std::string n = Lower(objectName);
    // Must be tested before "brake", since "Handbrake" contains both. In the same way "Brake-Left"
    // is a brake, because the side names come last.
    if (Has(n, "hand")) return PedalRole::Handbrake;
    if (Has(n, "brake")) return PedalRole::Brake;
    if (Has(n, "gas") || Has(n, "throttle") || Has(n, "accel")) return PedalRole::Throttle;
    if (Has(n, "nos") || Has(n, "nitro") || Has(n, "boost")) return PedalRole::Boost;
    if (Has(n, "left")) return PedalRole::SteerLeft;
    if (Has(n, "right")) return PedalRole::SteerRight;
    return PedalRole::None;
}

void TestDriveOnScreenControls::Refresh() {
    pedals_.clear();
    joysticks_.clear();
    wheels_.clear();
    refreshedAtFrame_ = engine::Time::frameCount();
    for (TorvaCarUIController* c : engine::FindObjectsOfType<TorvaCarUIController>(false)) {
        // The axis name has the first say and the object's name is the fallback. A control that
        // neither one identifies is left out of the list.
        PedalRole role = RoleOf(c->touchAxisName);
        if (role == PedalRole::None) role = RoleOf(c->gameObject()->name());
        if (role != PedalRole::None) pedals_.push_back({c, role});
    }
    for (TorvaCarUIJoystick* j : engine::FindObjectsOfType<TorvaCarUIJoystick>(false))
        joysticks_.push_back(j);
    for (TorvaCarUISteeringWheelController* w :
         engine::FindObjectsOfType<TorvaCarUISteeringWheelController>(false))
        wheels_.push_back(w);
}

TestDriveOnScreenControls::Reading TestDriveOnScreenControls::Read() {
    using engine::TouchControls;
    Reading r;
    // A held button counts as a full 1. Both steering buttons together cancel to 0, and the two
    // handbrake buttons give 1, not 2.
    if (TouchControls::GetButton("Gas")) r.throttle += 1.0f;
    if (TouchControls::GetButton("Brake")) r.brake += 1.0f;
    if (TouchControls::GetButton("Handbrake") || TouchControls::GetButton("Handbrake-2")) r.handbrake = 1.0f;
    if (TouchControls::GetButton("Steer-Right")) r.steer += 1.0f;
    if (TouchControls::GetButton("Steer-Left")) r.steer -= 1.0f;
    r.boost = TouchControls::GetButton("Nitrous");
    r.gearUp = TouchControls::GetButtonDown("Gear-Up");
    r.gearDown = TouchControls::GetButtonDown("Gear-Down");

    // Controls come and go with their UI; once a second is soon enough to notice.
    const int frame = engine::Time::frameCount();
    // Sixty frames make a second at 60 frames per second. The second test catches a frame counter
    // that has started over, which would otherwise hold off the scan until it caught up. The large
    // negative start value makes the first Read scan.
    if (frame - refreshedAtFrame_ >= 60 || frame < refreshedAtFrame_) Refresh();
    for (const Pedal& p : pedals_) {
        const TorvaCarUIController* c = p.control.get();
        // A control can be destroyed or switched off between two scans, so each one is checked
        // again here.
        if (!c || !c->isActiveAndEnabled()) continue;
        // Finite has to run before the clamp, which would let a NaN through and spoil the whole
        // sum. An infinite value becomes 0, not 1.
        const float v = std::clamp(Finite(c->input), 0.0f, 1.0f);
        switch (p.role) {
            case PedalRole::Throttle:
                r.throttle += v;
                break;
            case PedalRole::Brake:
                r.brake += v;
                break;
            case PedalRole::Handbrake:
                // Takes the strongest request instead of a sum: a pedal at 0.4 beside a held
                // button leaves 1.
                r.handbrake = std::max(r.handbrake, v);
                break;
            case PedalRole::Boost:
                // An analog pedal becomes a switch here; exactly 0.5 is still off.
                r.boost = r.boost || v > 0.5f;
                break;
            case PedalRole::SteerLeft:
                r.steer -= v;
                break;
            case PedalRole::SteerRight:
                r.steer += v;
                break;
            case PedalRole::None:
                break;
        }
    }
    // Joysticks and wheels are signed and add to the steering so far: a joystick at 1 and a wheel
    // at 0.5 give 1.5.
    for (const auto& j : joysticks_)
        if (j && j->isActiveAndEnabled()) r.steer += std::clamp(Finite(j->inputHorizontal()), -1.0f, 1.0f);
    for (const auto& w : wheels_)
        if (w && w->isActiveAndEnabled()) r.steer += std::clamp(Finite(w->input), -1.0f, 1.0f);
    return r;
}

engine::GameObject* TestDriveOnScreenControls::Place(const std::string& path) {
    // An empty or refused path returns null without a log line, unlike a prefab that is not there.
    if (path.empty() || !engine::Resources::IsSafePath(path)) return nullptr;
    // Looks for the file before loading, so a project without the prefab gets the note below and
    // no load is tried.
    engine::GameObject* prefab =
        engine::Resources::Find(path + ".prefab.json") ? engine::Resources::LoadPrefab(path) : nullptr;
    if (!prefab) {
        engine::Log::Info("[TestDrive] no on-screen controls at \"" + path + "\": keys only");
        return nullptr;
    }
    return engine::Instantiate(prefab);
}
