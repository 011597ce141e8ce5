/*
 * Samples a car's inputs, pose and velocities once per physics step into three parallel lists, and
 * later plays them back onto the car. Record toggles the sampling done in FixedUpdate; ending it
 * calls SaveRecord, which turns the lists into the current recording. Play places the car at the
 * first pose and runs Replay for the inputs beside Revel for the velocities. Each routine
 * remembers the run_ number it started under, and EndRun raises run_, so an outdated routine quits
 * without touching the mode or the car.
 */
#include "game/TorvaCarController/Scripts/TorvaCarRecorder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/TorvaCarController/Scripts/TorvaCarRecords.h"

TorvaCarRecorder::PlayerInput::PlayerInput(float gasInput, float brakeInput_, float steerInput_,
                                           float handbrakeInput_, float clutchInput_, float boostInput_,
                                           float fuelInput_, int direction_, bool canGoReverse_,
                                           int currentGear_, bool changingGear_,
                                           TorvaCarControllerV::IndicatorsOn indicatorsOn_,
                                           bool lowBeamHeadLightsOn_, bool highBeamHeadLightsOn_)
    : throttleInput(gasInput),
      brakeInput(brakeInput_),
      steerInput(steerInput_),
      handbrakeInput(handbrakeInput_),
      clutchInput(clutchInput_),
      boostInput(boostInput_),
      fuelInput(fuelInput_),
      direction(direction_),
      canGoReverse(canGoReverse_),
      currentGear(currentGear_),
      changingGear(changingGear_),
      indicatorsOn(indicatorsOn_),
      lowBeamHeadLightsOn(lowBeamHeadLightsOn_),
      highBeamHeadLightsOn(highBeamHeadLightsOn_) {}

// The lists are taken by value, so SaveRecord hands over copies of its members and the next Record
// can clear them without harming the recording.
TorvaCarRecorder::Recorded::Recorded(std::vector<PlayerInput> inputs_,
                                     std::vector<PlayerTransform> transforms_,
                                     std::vector<PlayerRigidBody> rigids_, std::string recordName_)
    : recordName(std::move(recordName_)),
      inputs(std::move(inputs_)),
      transforms(std::move(transforms_)),
      rigids(std::move(rigids_)) {}

// Call this before changing mode: control is handed back only while mode is still Play. Setting
// the new mode is left to the caller.
void TorvaCarRecorder::EndRun() {
    ++run_;
    if (mode == Mode::Play)
        if (TorvaCarControllerV* car = carController.get()) car->externalController = false;
}

void TorvaCarRecorder::Record() {
    if (mode == Mode::Record) {
        mode = Mode::Neutral;
        SaveRecord();
        return;
    }
    // A replay under way ends here, so the new recording is not cut short by it.
    EndRun();
    mode = Mode::Record;
    // Only the samples are emptied; `recorded` keeps the previous recording until this one is
    // saved.
    Inputs.clear();
    Transforms.clear();
    Rigidbodies.clear();
}

void TorvaCarRecorder::SaveRecord() {
    TorvaCarRecords* records = TorvaCarRecords::Instance();
    TorvaCarControllerV* car = carController.get();
    std::string carName = car ? car->gameObject()->name() : std::string();
    // With 3 recordings in the asset and a car named "Sedan" the name becomes "3_Sedan". Without
    // the asset the count is 0, and without a car the name ends at the underscore.
    size_t count = records ? records->records.size() : 0;
    recorded =
        std::make_shared<Recorded>(Inputs, Transforms, Rigidbodies, std::to_string(count) + "_" + carName);
    if (!records) {
        // Still replayable in this run, but not kept.
        engine::Log::Error(
            "[TorvaCarRecorder] : the recordings asset \"QVR_Records\" is missing; the record "
            "was not saved");
        return;
    }
    records->records.push_back(*recorded);
    engine::Log::Info("Record saved!");
}

void TorvaCarRecorder::Play() {
    if (!recorded) return;
    TorvaCarControllerV* car = carController.get();
    if (mode == Mode::Play) {
        EndRun();
        mode = Mode::Neutral;
        return;
    }
    // Reached from Neutral or Record. From Record, sampling stops unsaved, and the samples stay in
    // the lists until the next Record clears them.
    EndRun();
    // Set before the routines start, because they end the replay as soon as they see another mode.
    mode = Mode::Play;
    if (car) car->externalController = true;
    StartCoroutine(Replay());
    // Only the first pose is used. From there the recorded inputs and velocities move the car, so
    // it has to begin where the recording began.
    if (car && !recorded->transforms.empty()) {
        car->transform()->set_position(recorded->transforms.front().position);
        car->transform()->set_rotation(recorded->transforms.front().rotation);
    }
    StartCoroutine(Revel());
}

void TorvaCarRecorder::Play(const Recorded& record) {
    // Copied because `record` may be an element of the asset's list, and a later SaveRecord that
    // appends there could move the elements.
    recorded = std::make_shared<Recorded>(record);
    engine::Log::Info("Replaying record " + recorded->recordName);
    Play();
}

void TorvaCarRecorder::Stop() {
    EndRun();
    mode = Mode::Neutral;
    // Frees the car in any mode, whereas EndRun does so only in Play.
    if (TorvaCarControllerV* car = carController.get()) car->externalController = false;
}

// Replay and Revel share one run, so this can be called twice for it: the first to run out sets
// Neutral, the other then sees the mode and comes here too. The second call changes nothing unless
// a newer run has begun, and then the number check stops it.
void TorvaCarRecorder::EndReplay(int run) {
    if (run != run_) return;
    mode = Mode::Neutral;
    if (TorvaCarControllerV* car = carController.get()) car->externalController = false;
}

engine::Coroutine TorvaCarRecorder::Replay() {
    const int run = run_;
    // Holding the pointer keeps this recording alive across the waits even if `recorded` is
    // replaced meanwhile.
    std::shared_ptr<const Recorded> rec = recorded;
    for (size_t i = 0;; ++i) {
        // Tested before the mode, since a newer replay would also show Play and only the number
        // tells the two apart.
        if (run != run_) co_return;
        TorvaCarControllerV* car = carController.get();
        // With 150 samples, passes 0 to 149 write to the car and pass 150 ends the replay.
        if (!rec || !car || i >= rec->inputs.size() || mode != Mode::Play) {
            EndReplay(run);
            co_return;
        }
        const PlayerInput& in = rec->inputs[i];
        car->externalController = true;
        car->throttleInput = in.throttleInput;
        car->brakeInput = in.brakeInput;
        car->steerInput = in.steerInput;
        car->handbrakeInput = in.handbrakeInput;
        car->clutchInput = in.clutchInput;
        car->boostInput = in.boostInput;
        car->fuelInput = in.fuelInput;
        car->direction = in.direction;
        car->canGoReverseNow = in.canGoReverse;
        car->currentGear = in.currentGear;
        car->changingGear = in.changingGear;
        car->indicatorsOn = in.indicatorsOn;
        car->lowBeamHeadLightsOn = in.lowBeamHeadLightsOn;
        car->highBeamHeadLightsOn = in.highBeamHeadLightsOn;
        co_await engine::WaitForFixedUpdate{};
    }
}

engine::Coroutine TorvaCarRecorder::Revel() {
    const int run = run_;
    std::shared_ptr<const Recorded> rec = recorded;
    for (size_t i = 0;; ++i) {
        if (run != run_) co_return;
        TorvaCarControllerV* car = carController.get();
        if (!rec || !car || i >= rec->rigids.size() || mode != Mode::Play) {
            EndReplay(run);
            co_return;
        }
        // A car without a body skips the write, but the index still advances, which keeps this
        // routine in step with Replay.
        if (engine::Rigidbody* body = car->rigid()) {
            body->set_velocity(rec->rigids[i].velocity);
            body->set_angularVelocity(rec->rigids[i].angularVelocity);
        }
        co_await engine::WaitForFixedUpdate{};
    }
}

// Ends at once unless mode is Play. Poses are sampled per physics step but used one per frame, so
// the pace follows the frame rate: 100 poses last 2 s at 50 frames per second and 1 s at 100.
engine::Coroutine TorvaCarRecorder::Repos() {
    const int run = run_;
    std::shared_ptr<const Recorded> rec = recorded;
    for (size_t i = 0;; ++i) {
        if (run != run_) co_return;
        TorvaCarControllerV* car = carController.get();
        if (!rec || !car || i >= rec->transforms.size() || mode != Mode::Play) {
            EndReplay(run);
            co_return;
        }
        car->transform()->set_position(rec->transforms[i].position);
        car->transform()->set_rotation(rec->transforms[i].rotation);
        co_await engine::WaitForEndOfFrame{};
    }
}

void TorvaCarRecorder::FixedUpdate() {
    TorvaCarControllerV* car = carController.get();
    if (!car) return;
    if (mode == Mode::Record) {
        // The arguments go by position and many neighbours share a type, so a swapped pair would
        // still compile and replay the wrong values.
        Inputs.emplace_back(car->throttleInput, car->brakeInput, car->steerInput, car->handbrakeInput,
                            car->clutchInput, car->boostInput, car->fuelInput, car->direction,
                            car->canGoReverseNow, car->currentGear, car->changingGear, car->indicatorsOn,
                            car->lowBeamHeadLightsOn, car->highBeamHeadLightsOn);
        Transforms.push_back({car->transform()->position(), car->transform()->rotation()});
        engine::Rigidbody* body = car->rigid();
        // A missing body is stored as zero velocities instead of being skipped, so all three lists
        // grow together and index i means the same step in each.
        Rigidbodies.push_back({body ? body->velocity() : engine::Vector3::zero(),
                               body ? body->angularVelocity() : engine::Vector3::zero()});
    } else if (mode == Mode::Play) {
        // Set again on each step, so the replay regains control if something else clears the flag.
        car->externalController = true;
    }
}
