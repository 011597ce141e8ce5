#pragma once
// What the on-screen controls of the test drive ask for this frame: the touch buttons by the
// names the game's driving input uses ("Gas", "Brake", "Handbrake", "Handbrake-2",
// "Steer-Left", "Steer-Right", "Nitrous", "Gear-Up", "Gear-Down"), plus the vehicle family's
// own pedals, joystick and steering wheel wherever a scene or prefab places them.
//
// The pedals are told apart by the on-screen axis they publish, or else by their object's name:
// one holding "hand" is a handbrake, then "brake", "gas"/"throttle"/"accel", "nos"/"nitro"/
// "boost", "left" and "right". Joysticks steer with their sideways output.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

class TorvaCarUIController;
class TorvaCarUIJoystick;
class TorvaCarUISteeringWheelController;

class TestDriveOnScreenControls {
public:
    struct Reading {
        float throttle = 0.0f;
        float brake = 0.0f;
        float steer = 0.0f;
        float handbrake = 0.0f;
        bool boost = false;
        bool gearUp = false;    // pressed this frame
        bool gearDown = false;  // pressed this frame
    };

    // What a pedal of the vehicle family does, from its object's name.
    enum class PedalRole { None, Throttle, Brake, Handbrake, Boost, SteerLeft, SteerRight };
    static PedalRole RoleOf(const std::string& objectName);

    // The sum of every control this frame (a sum like the keys', limited by the car).
    Reading Read();
    // Looks the scene's pedals, joysticks and steering wheels up again (the reader does it
    // by itself once a second).
    void Refresh();

    // Places the on-screen controls prefab at `path` (content/<path>.prefab.json) when it
    // exists; null when it does not.
    static engine::GameObject* Place(const std::string& path);

private:
    struct Pedal {
        engine::Ref<TorvaCarUIController> control;
        PedalRole role = PedalRole::None;
    };
    std::vector<Pedal> pedals_;
    std::vector<engine::Ref<TorvaCarUIJoystick>> joysticks_;
    std::vector<engine::Ref<TorvaCarUISteeringWheelController>> wheels_;
    int refreshedAtFrame_ = -1000000;
};
