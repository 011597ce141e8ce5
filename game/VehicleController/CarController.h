#pragma once
// The player-car wrapper, on the same object as the car's TorvaCarControllerV: it makes a
// simulated car a car of the game. It decides once, when created, whether the car is the local
// player's, a bot or another player's; reads the driver's controls for the local car each frame;
// writes and reads the car's state stream; pulls a remote copy toward the received pose; carries
// the remote calls that move a car or re-show a character; and rights a car on its side.
//
// The vehicle family includes this header for IsLocalPlayer, so it declares the class with
// forward declarations only: nothing of the networking, the interface or the customization
// behind it comes along.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetworkObserver.h"

class TorvaCarControllerV;
namespace engine {
class Rigidbody;
}
namespace engine::net {
struct RpcInfo;
}
namespace XQ::CarAI {
class KVTAICarDriver;
}

namespace XQ::VehicleController {

// Raised with the bot driver just put on a bot car.
using AICarCreated = engine::Event<XQ::CarAI::KVTAICarDriver*>;

class CarController : public engine::Component, public engine::net::NetworkObserver {
    ENGINE_COMPONENT(CarController)
public:
    // The local player's own car in the running game (bots never); none once it is gone.
    static inline engine::Ref<CarController> LocalPlayerCar;
    static inline AICarCreated OnAICarCreated;

    // When set, the local input reading is skipped (another component drives the car).
    bool OverrideInputs = false;
    // This copy controls the car: offline always, in a room when the local player owns it.
    bool IsLocalPlayer = true;
    engine::Ref<TorvaCarControllerV> CarScript;
    bool IsInGameScene = false;
    bool IsAICar = false;
    std::string NickName;
    ENGINE_FIELDS(OverrideInputs, IsLocalPlayer)

    // One frame's reading of the driver's controls, before it becomes the car's inputs.
    struct DriverControls {
        float vertical = 0.0f;    // axis "Vertical"
        float horizontal = 0.0f;  // axis "Horizontal"
        bool gas = false, brake = false, gyroBrake = false;
        bool handbrake = false;  // Space, "Handbrake" or "Handbrake-2" held
        bool steerRight = false, steerLeft = false;
        bool gearUp = false, gearDown = false;  // pressed this frame
        bool nitrous = false;                   // F or "Nitrous" held
        float tilt = 0.0f;                      // sideways acceleration, tilt style only
        float gyroSensitivity = 1.0f;
        bool tiltStyle = false;
        float wheel = 0.0f;  // the on-screen wheel's input; 0 without a dashboard
    };
    // The controls of this frame from the keys, axes, touch buttons and tilt.
    static DriverControls ReadControls();
    // Turns the controls into a fresh input record for the car (and shifts gears, fills fuel).
    void ApplyControls(const DriverControls& controls);

    // Sends "SetPosition" with the car's pose to the other players.
    void SendPosition();
    // "SetPosition": taken only from the car's owner.
    void SetPosition(engine::Vector3 position, engine::Quaternion rotation, const engine::net::RpcInfo& info);
    // Sends "ReEnableCharacterRPC" to all, buffered.
    void ReEnableCharacter(engine::Vector3 newPosition, std::int32_t actorNr);
    // "ReEnableCharacterRPC": taken only from the car's owner or the master.
    void ReEnableCharacterRPC(engine::Vector3 newPosition, std::int32_t actorNr, const engine::net::RpcInfo& info);
    // Copies that do not own the car: brake with the handbrake and hold the current pose.
    void StopAllInputs();
    // Flip recovery; forced from the pause screen.
    void ResetCar(bool forceReset);
    // Puts the bot driver on the car and marks it driven.
    void MarkAsBot();
    void OnControllerSettingsChange();

    void OnSerializeNetworkView(engine::net::NetworkStream& stream, const engine::net::StreamInfo& info) override;

    // The networking service's synchronised clock (seconds); tests set their own.
    static double NetworkTime();
    static void SetNetworkClock(std::function<double()> clock);

    // Received state (the stream's values 2 to 14) and its arrival times.
    engine::Vector3 correctPlayerPos;
    engine::Quaternion correctPlayerRot;
    engine::Vector3 currentVelocity;
    float updateTime = 0.0f;
    float gasInput = 0.0f, brakeInput = 0.0f, steerInput = 0.0f, handbrakeInput = 0.0f, boostInput = 0.0f,
          clutchInput = 0.0f, idleInput = 0.0f;
    std::int32_t gear = 0;
    std::int32_t direction = 1;
    bool changingGear = false;
    float resetTime = 0.0f;
    double networkLastReceivedTime = 0.0;

    // The remote copy's pull toward the received pose: glides below this distance, jumps at it.
    static constexpr float kSnapDistance = 15.0f;
    // Seconds of stream silence after which a remote copy brakes.
    static constexpr double kSilenceSeconds = 2.0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    engine::Rigidbody* Body() const;
    // The owner's actor number of the car's networked object; 0 without one.
    int OwnerActor() const;
    void Dress();
    void AddNameTag();
    void FlipNow();

    engine::Ref<engine::Rigidbody> rigid;
    engine::EventToken controlsToken_ = 0;
    bool resetRunning_ = false;
};

}  // namespace XQ::VehicleController
