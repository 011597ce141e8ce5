#pragma once
// Records one car's driving, one sample per physics step (its input and state fields, its pose
// and its velocities), keeps finished recordings in the "QVR_Records" asset, and replays a
// recording by driving the car as an external controller. Record, Play and Stop are meant for
// buttons.
//
// A replay belongs to one run: anything that ends it (Play again, Stop, Record, a new Play)
// ends its routines at their next step without touching what comes after.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"

class TorvaCarRecorder : public engine::Component {
    ENGINE_COMPONENT(TorvaCarRecorder)
public:
    struct PlayerInput {
        float throttleInput = 0.0f;
        float brakeInput = 0.0f;
        float steerInput = 0.0f;
        float handbrakeInput = 0.0f;
        float clutchInput = 0.0f;
        float boostInput = 0.0f;
        float fuelInput = 0.0f;
        int direction = 1;
        bool canGoReverse = false;
        int currentGear = 0;
        bool changingGear = false;
        TorvaCarControllerV::IndicatorsOn indicatorsOn = TorvaCarControllerV::IndicatorsOn::Off;
        bool lowBeamHeadLightsOn = false;
        bool highBeamHeadLightsOn = false;

        PlayerInput() = default;
        PlayerInput(float gasInput, float brakeInput, float steerInput, float handbrakeInput,
                    float clutchInput, float boostInput, float fuelInput, int direction, bool canGoReverse,
                    int currentGear, bool changingGear, TorvaCarControllerV::IndicatorsOn indicatorsOn,
                    bool lowBeamHeadLightsOn, bool highBeamHeadLightsOn);
        ENGINE_FIELDS(throttleInput, brakeInput, steerInput, handbrakeInput, clutchInput, boostInput,
                      fuelInput, direction, canGoReverse, currentGear, changingGear, indicatorsOn,
                      lowBeamHeadLightsOn, highBeamHeadLightsOn)
    };
    struct PlayerTransform {
        engine::Vector3 position;
        engine::Quaternion rotation = engine::Quaternion::identity();
        ENGINE_FIELDS(position, rotation)
    };
    struct PlayerRigidBody {
        engine::Vector3 velocity;
        engine::Vector3 angularVelocity;  // radians per second
        ENGINE_FIELDS(velocity, angularVelocity)
    };
    struct Recorded {
        std::string recordName = "New Record";
        std::vector<PlayerInput> inputs;
        std::vector<PlayerTransform> transforms;
        std::vector<PlayerRigidBody> rigids;

        Recorded() = default;
        Recorded(std::vector<PlayerInput> inputs, std::vector<PlayerTransform> transforms,
                 std::vector<PlayerRigidBody> rigids, std::string recordName);
        ENGINE_FIELDS(recordName, inputs, transforms, rigids)
    };
    enum class Mode { Neutral = 0, Play = 1, Record = 2 };

    // The recording to replay: the last one saved, or the one passed to Play.
    std::shared_ptr<Recorded> recorded;
    engine::Ref<TorvaCarControllerV> carController;
    std::vector<PlayerInput> Inputs;
    std::vector<PlayerTransform> Transforms;
    std::vector<PlayerRigidBody> Rigidbodies;
    Mode mode = Mode::Neutral;
    ENGINE_FIELDS(carController)

    // Starts a recording, or ends the one under way and saves it.
    void Record();
    // Starts replaying `recorded`, or stops the replay under way. Nothing without a recording.
    void Play();
    // Makes `record` the current recording, then as Play().
    void Play(const Recorded& record);
    // Ends recording (not saved) or replay; the car's own input is back in control.
    void Stop();
    // The samples as a recording named "<count>_<car name>", appended to the recordings asset.
    void SaveRecord();

    // Replay routines: inputs and velocities one step per physics step (Play runs these), and
    // poses one step per frame (for a replay by poses).
    engine::Coroutine Replay();
    engine::Coroutine Revel();
    engine::Coroutine Repos();

    void FixedUpdate() override;

private:
    // Ends the replay of `run` when it is still the current one.
    void EndReplay(int run);
    void EndRun();
    int run_ = 0;
};
