// The player-car wrapper: the driver's controls, the car's state stream between two copies, the
// pull of a remote copy toward the received pose, the silence rule, and what another player may
// do to a car (move it, re-show a character, dress it).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/TouchControls.h"
#include "engine/net/NetworkViewComponent.h"
#include "engine/net/RemoteCalls.h"
#include "game/SimpleCharacterController/CharacterController.h"
#include "game/VehicleController/AI/KVTAICarDriver.h"
#include "game/VehicleController/CarController.h"
#include "game/VehicleController/Customization/CarCustomization.h"
#include "tests/game/flow/FlowTest.h"
#include "tests/game/vehicle/VehicleTestWorld.h"

using engine::Quaternion;
using engine::Vector3;
using XQ::VehicleController::CarController;
namespace net = engine::net;

namespace {

// Drives the player-car wrapper from both ends of a network link without a network. LocalCar gives
// the local player's own car, and RemoteCar gives a copy bound to a view that another actor owns.
// State passes between them through a plain value list, remote calls go straight to the
// dispatcher, and the clock is the fixture's own number. Tests of the remote pull and of the
// silence rule call FixedUpdate by hand, so each check covers exactly one step.
class PlayerCarTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The clock reads the fixture's field through this, so a test moves network time just by
        // changing now.
        CarController::SetNetworkClock([this] { return now; });
        carTemplate = vehicle_test::MakeCarTemplate();
    }
    void TearDown() override {
        // The clock holds a pointer to this fixture and must be dropped before the fixture is
        // gone.
        CarController::SetNetworkClock(nullptr);
        FlowTest::TearDown();
    }
    // The local player's car, offline.
    CarController* LocalCar() {
        auto* car = vehicle_test::SpawnCar(carTemplate, Vector3(0, 0, 0))->GetComponent<CarController>();
        // One frame lets the new car start up before a test uses it.
        engine::PlayerLoop::Step(1);
        return car;
    }
    // Another player's copy: a networked car owned by `owner`, with this creation data.
    CarController* RemoteCar(int owner = 2, net::ValueList creation = {}) {
        engine::GameObject* go = engine::Instantiate(carTemplate, Vector3(0, 0.4f, 0), Quaternion::identity());
        // The car is off while its view is added and bound, and comes on only afterwards, so that
        // the owner and the creation data are in place when it is enabled.
        go->SetActive(false);
        auto* view = go->AddComponent<net::NetworkViewComponent>();
        auto nv = std::make_shared<net::NetworkView>();
        // The same id is used by Call below.
        nv->view_id = 1001;
        nv->owner_actor = owner;
        nv->creator_actor = owner;
        nv->is_mine = false;
        nv->creation_data = std::move(creation);
        view->Bind(nullptr, nv);
        go->SetActive(true);
        engine::PlayerLoop::Step(1);
        return go->GetComponent<CarController>();
    }
    // The outcome says whether the method was found and its arguments matched, not whether the car
    // obeyed: a call refused because of its sender still counts as Called.
    static net::RpcOutcome Call(CarController* car, const std::string& method, net::ValueList args, int sender) {
        net::RpcCall call{1001, method, std::move(args), sender, 0.0};
        return net::RpcRegistry::Dispatch(car, call, nullptr);
    }

    double now = 100.0;
    engine::GameObject* carTemplate = nullptr;
};

}  // namespace

TEST_F(PlayerCarTest, ControlsBecomeTheCarsInputs) {
    struct Case {
        const char* what;
        CarController::DriverControls controls;
        bool canControl;
        int direction;
        float throttle, brake, steer, handbrake, boost;
    };
    auto c = [] { return CarController::DriverControls{}; };
    // Starts from untouched controls and changes just the named ones, so each row lists only what
    // is held.
    auto with = [](auto f) {
        CarController::DriverControls d;
        f(d);
        return d;
    };
    // Sources add up without a clamp: axis 1 plus Gas gives throttle 2, and axis -1 plus two
    // brakes gives brake 3. A negative axis counts as negative throttle and as brake at once, and
    // opposite steer buttons cancel out. Nitrous lifts a throttle of 0.3 to 1 and fills boost, but
    // only with direction 1. Without control everything is zero except the handbrake, which is
    // held on.
    const Case cases[] = {
        {"nothing held", c(), true, 1, 0, 0, 0, 0, 0},
        {"axis forward and Gas", with([](auto& d) { d.vertical = 1; d.gas = true; }), true, 1, 2, 0, 0, 0, 0},
        {"axis back and both brakes", with([](auto& d) { d.vertical = -1; d.brake = d.gyroBrake = true; }), true, 1,
         -1, 3, 0, 0, 0},
        {"axis half back", with([](auto& d) { d.vertical = -0.5f; }), true, 1, -0.5f, 0.5f, 0, 0, 0},
        {"handbrake", with([](auto& d) { d.handbrake = true; }), true, 1, 0, 0, 0, 1, 0},
        {"steer buttons and axis", with([](auto& d) { d.horizontal = 0.5f; d.steerRight = true; }), true, 1, 0, 0,
         1.5f, 0, 0},
        {"both steer buttons", with([](auto& d) { d.steerRight = d.steerLeft = true; }), true, 1, 0, 0, 0, 0, 0},
        {"tilt style", with([](auto& d) { d.tiltStyle = true; d.tilt = 0.25f; d.gyroSensitivity = 2; }), true, 1, 0,
         0, 1, 0, 0},
        {"tilt ignored in button style", with([](auto& d) { d.tilt = 0.25f; }), true, 1, 0, 0, 0, 0, 0},
        {"on-screen wheel", with([](auto& d) { d.wheel = -0.75f; }), true, 1, 0, 0, -0.75f, 0, 0},
        {"no dashboard: no wheel term", with([](auto& d) { d.horizontal = 0.2f; }), true, 1, 0, 0, 0.2f, 0, 0},
        {"nitrous forward", with([](auto& d) { d.nitrous = true; d.vertical = 0.3f; }), true, 1, 1, 0, 0, 0, 1},
        {"nitrous in reverse", with([](auto& d) { d.nitrous = true; d.vertical = 0.3f; }), true, -1, 0.3f, 0, 0, 0,
         0},
        {"no control", with([](auto& d) { d.vertical = 1; d.gas = d.nitrous = true; d.horizontal = 1; }), false, 1,
         0, 0, 0, 1, 0},
    };
    CarController* car = LocalCar();
    TorvaCarControllerV* v = car->CarScript.get();
    ASSERT_NE(v, nullptr);
    for (const Case& k : cases) {
        v->canControl = k.canControl;
        v->direction = k.direction;
        // Cleared for each row, because the same car is used throughout and a nitrous row would
        // leave its fuel behind.
        v->fuelInput = 0;
        car->ApplyControls(k.controls);
        ASSERT_TRUE(v->inputs) << k.what;
        EXPECT_FLOAT_EQ(v->inputs->throttleInput, k.throttle) << k.what;
        EXPECT_FLOAT_EQ(v->inputs->brakeInput, k.brake) << k.what;
        EXPECT_FLOAT_EQ(v->inputs->steerInput, k.steer) << k.what;
        EXPECT_FLOAT_EQ(v->inputs->handbrakeInput, k.handbrake) << k.what;
        EXPECT_FLOAT_EQ(v->inputs->boostInput, k.boost) << k.what;
        EXPECT_FLOAT_EQ(v->fuelInput, k.boost) << k.what;  // nitrous fills the fuel input
    }
}

TEST_F(PlayerCarTest, ControlsAreReadFromTheTouchButtons) {
    engine::TouchControls::Press("Gas");
    // A numbered second handbrake button has to count as the handbrake too.
    engine::TouchControls::Press("Handbrake-2");
    engine::TouchControls::Press("Steer-Left");
    // The presses must be settled before the controls are read.
    engine::TouchControls::Settle();
    CarController::DriverControls c = CarController::ReadControls();
    EXPECT_TRUE(c.gas);
    EXPECT_TRUE(c.handbrake);
    EXPECT_TRUE(c.steerLeft);
    EXPECT_FALSE(c.brake);
    EXPECT_FALSE(c.nitrous);
    // The button state is static and would leak into the next test.
    engine::TouchControls::Reset();
}

TEST_F(PlayerCarTest, TheLocalCarIsTheLocalPlayersAndARemoteCopyIsNot) {
    CarController* local = LocalCar();
    EXPECT_TRUE(local->IsLocalPlayer);
    EXPECT_EQ(CarController::LocalPlayerCar.get(), local);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(local->gameObject()->name().rfind("YOU_", 0), 0u);
    CarController* remote = RemoteCar(2);
    EXPECT_FALSE(remote->IsLocalPlayer);
    EXPECT_FALSE(remote->CarScript->IsLocal);
    // Making a remote copy must not take over the local player's handle.
    EXPECT_EQ(CarController::LocalPlayerCar.get(), local);
    EXPECT_EQ(remote->gameObject()->name().rfind("Remote_2_", 0), 0u);
    // The handle reads none once the car is gone.
    engine::Object::Destroy(local->gameObject());
    // Destroy takes effect at the end of the frame, so the handle is read only after a step.
    engine::PlayerLoop::Step(1);
    EXPECT_EQ(CarController::LocalPlayerCar.get(), nullptr);
}

TEST_F(PlayerCarTest, TheStateStreamCarriesFourteenValuesToAnotherCopy) {
    CarController* owner = LocalCar();
    TorvaCarControllerV* v = owner->CarScript.get();
    // The numeric values all differ, so two of them swapped on the way would show up. The
    // fractions are exact in binary.
    v->canControl = false;
    v->throttleInput = 0.5f;
    v->brakeInput = 0.25f;
    v->steerInput = -0.75f;
    v->handbrakeInput = 1;
    v->boostInput = 0.125f;
    v->clutchInput = 0.375f;
    v->fuelInput = 0.625f;
    v->currentGear = 3;
    v->direction = -1;
    v->changingGear = true;
    owner->transform()->set_position(Vector3(5, 1, -2));
    net::ValueList wire;
    net::NetworkStream out(wire);
    owner->OnSerializeNetworkView(out, {});
    // Checked with an assert because the loop below indexes all fourteen values.
    ASSERT_EQ(wire.size(), 14u);
    // The order on the wire: the control flag, seven input floats, gear and direction as ints, the
    // gear-change flag, then position, rotation and a last vector.
    const net::NetKind kinds[14] = {net::NetKind::Bool,  net::NetKind::Float,   net::NetKind::Float,
                                    net::NetKind::Float, net::NetKind::Float,   net::NetKind::Float,
                                    net::NetKind::Float, net::NetKind::Float,   net::NetKind::Int,
                                    net::NetKind::Int,   net::NetKind::Bool,    net::NetKind::Vector3,
                                    net::NetKind::Quaternion, net::NetKind::Vector3};
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(wire[i].is(kinds[i])) << "value " << i + 1;

    CarController* copy = RemoteCar(2);
    // Moved away from the starting 100, so the reception time can only have come from the clock at
    // this moment.
    now = 123.5;
    net::NetworkStream in(wire, 0);
    copy->OnSerializeNetworkView(in, {});
    EXPECT_FALSE(copy->CarScript->canControl);
    // Received inputs are kept on the wrapper, not written into the car script here; FixedUpdate
    // passes them on later. Throttle arrives as gasInput, and fuel arrives as idleInput.
    EXPECT_FLOAT_EQ(copy->gasInput, 0.5f);
    EXPECT_FLOAT_EQ(copy->brakeInput, 0.25f);
    EXPECT_FLOAT_EQ(copy->steerInput, -0.75f);
    EXPECT_FLOAT_EQ(copy->handbrakeInput, 1);
    EXPECT_FLOAT_EQ(copy->boostInput, 0.125f);
    EXPECT_FLOAT_EQ(copy->clutchInput, 0.375f);
    EXPECT_FLOAT_EQ(copy->idleInput, 0.625f);
    EXPECT_EQ(copy->gear, 3);
    EXPECT_EQ(copy->direction, -1);
    EXPECT_TRUE(copy->changingGear);
    EXPECT_EQ(copy->correctPlayerPos, Vector3(5, 1, -2));
    EXPECT_DOUBLE_EQ(copy->networkLastReceivedTime, 123.5);

    // A short state, or one with a value of another kind, changes nothing.
    for (std::size_t cut : {13u, 0u}) {
        // A cut of 13 drops the last value. A cut of 0 is only a marker for the second case, which
        // takes the full list and changes one kind.
        net::ValueList bad(wire.begin(), wire.begin() + static_cast<long>(cut));
        if (cut == 0) {
            bad = wire;
            bad[8] = net::NetValue(2.5f);  // the gear as a float
        }
        // 9 is a value the stream never carries. Gas is the second value and the wrong kind sits
        // at the ninth, so an untouched 9 shows that the whole state is checked before any of it
        // is stored.
        copy->gasInput = 9;
        net::NetworkStream badIn(bad, 0);
        copy->OnSerializeNetworkView(badIn, {});
        EXPECT_FLOAT_EQ(copy->gasInput, 9) << cut;
    }
}

TEST_F(PlayerCarTest, ARemoteCopyGlidesBelowTheSnapDistanceAndJumpsAtIt) {
    struct Case {
        float distance;
        Vector3 velocity;
        bool moves, jumps;
    };
    // The snap distance itself belongs to the jump: 14.9 m glides, 15 m jumps. Only horizontal
    // velocity counts, so a car moving straight up is left alone even at 40 m.
    for (const Case& k : {Case{14.9f, Vector3(1, 0, 0), true, false}, Case{15.0f, Vector3(1, 0, 0), true, true},
                          Case{40.0f, Vector3(0, 0, -2), true, true},
                          Case{40.0f, Vector3(0, 3, 0), false, false}}) {
        CarController* car = RemoteCar(2);
        // A fresh reception time keeps the silence rule from stepping in and zeroing the velocity.
        car->networkLastReceivedTime = now;
        // Read from the car rather than taken from the spawn height, because a frame of physics
        // has already run.
        const Vector3 start = car->transform()->position();
        car->correctPlayerPos = start + Vector3(k.distance, 0, 0);
        car->correctPlayerRot = Quaternion::identity();
        car->currentVelocity = k.velocity;
        car->updateTime = engine::Time::time();
        // Called directly, with no loop step, so physics cannot add movement of its own. For 14.9
        // m the expected move is 1.49 m.
        car->FixedUpdate();
        const Vector3 at = car->transform()->position();
        if (k.jumps) {
            EXPECT_EQ(at, car->correctPlayerPos) << k.distance;
        } else if (k.moves) {
            // One step of 0.02 s covers a tenth of the way.
            EXPECT_NEAR(at.x - start.x, k.distance * 0.1f, 1e-3f) << k.distance;
        } else {
            EXPECT_EQ(at, start) << "zero horizontal velocity leaves the pose to the physics";
        }
        // Removed at once, because the next case puts its car in the same place.
        engine::Object::DestroyImmediate(car->gameObject());
    }
}

TEST_F(PlayerCarTest, TwoSecondsOfSilenceBrakeARemoteCar) {
    CarController* car = RemoteCar(2);
    car->networkLastReceivedTime = now;
    car->gasInput = 1;
    car->boostInput = 1;
    car->steerInput = 0.5f;
    // The limit is exclusive: at exactly 2 s the last received gas is still applied, and 0.01 s
    // later the car is braked.
    now += 2.0;
    car->FixedUpdate();
    EXPECT_FLOAT_EQ(car->CarScript->inputs->throttleInput, 1) << "2 s exactly is not yet silence";
    now += 0.01;
    car->FixedUpdate();
    const auto& in = *car->CarScript->inputs;
    EXPECT_FLOAT_EQ(in.throttleInput, 0);
    EXPECT_FLOAT_EQ(in.boostInput, 0);
    EXPECT_FLOAT_EQ(in.handbrakeInput, 1);
    EXPECT_FLOAT_EQ(in.steerInput, 0.5f) << "steering keeps its last value";
    // With no velocity the copy is no longer pulled toward the last received pose, as the glide
    // test shows.
    EXPECT_EQ(car->currentVelocity, Vector3());
}

TEST_F(PlayerCarTest, OnlyTheOwnerMovesACarAndOnlyOwnerOrMasterReShowsACharacter) {
    CarController* car = RemoteCar(2);
    const Vector3 start = car->transform()->position();
    const net::ValueList pose{net::Vec3{30, 1, 4}, net::Quat{0, 0, 0, 1}};
    // Actor 3 does not own the car: the call goes through, but the method drops it and logs the
    // sender.
    EXPECT_EQ(Call(car, "SetPosition", pose, 3), net::RpcOutcome::Called);
    EXPECT_EQ(car->transform()->position(), start);
    EXPECT_TRUE(logs.Contains("ignored \"SetPosition\" from actor 3"));
    EXPECT_EQ(Call(car, "SetPosition", pose, 2), net::RpcOutcome::Called);
    EXPECT_EQ(car->transform()->position(), Vector3(30, 1, 4));
    // The move also clears the velocity, so a following step does not drag the car back toward an
    // older pose.
    EXPECT_EQ(car->currentVelocity, Vector3());
    // A single int does not match the position and rotation, so the dispatcher turns the call down
    // before the car sees it.
    EXPECT_EQ(Call(car, "SetPosition", {net::NetValue(1)}, 2), net::RpcOutcome::BadArguments);

    engine::GameObject* character = engine::GameObject::Create("Character");
    // The character starts hidden, so its active state tells whether the call was obeyed.
    character->SetActive(false);
    XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter = character;
    const net::ValueList back{net::Vec3{7, 0, 7}, net::NetValue(std::int32_t{1})};
    // Actor 3 is neither owner nor master, so the character must stay hidden; the same call from
    // owner 2 then shows it and moves it.
    Call(car, "ReEnableCharacterRPC", back, 3);
    EXPECT_FALSE(character->activeSelf());
    EXPECT_TRUE(logs.Contains("neither the car's owner nor the master"));
    Call(car, "ReEnableCharacterRPC", back, 2);
    EXPECT_TRUE(character->activeSelf());
    EXPECT_EQ(character->transform()->position(), Vector3(7, 0, 7));
}

TEST_F(PlayerCarTest, AnotherPlayersCreationDataIsCheckedBeforeItDressesTheCar) {
    // One byte past the limit. It is made of spaces, so it holds no fields that could be mistaken
    // for a look.
    const std::string huge(XQ::CarCustomization::CarCustomData::kMaxPeerJsonBytes + 1, ' ');
    struct Case {
        const char* what;
        net::ValueList data;
        bool bot;
        int skin, rim0, rim1;
        std::string smoke, plate, name;
    };
    // Each bad field falls back to its own default and leaves the good ones alone: rim 3 is kept
    // while rim 500 beside it becomes 0. A record that cannot be read at all gives the full
    // default look. The name is used only for bots, so a player's car with a valid "x" still has
    // an empty NickName, and a bot's name of 65 characters is dropped whole.
    const Case cases[] = {
        {"no data", {}, false, -1, 0, 0, "FFFFFFFF", "0_KELVO", ""},
        {"a record past the size limit", {net::NetValue(huge)}, false, -1, 0, 0, "FFFFFFFF", "0_KELVO", ""},
        {"wrong kinds everywhere", {net::NetValue(5), net::NetValue("yes"), net::NetValue(3)}, false, -1, 0, 0,
         "FFFFFFFF", "0_KELVO", ""},
        {"not JSON", {net::NetValue("{{{"), net::NetValue(false), net::NetValue("x")}, false, -1, 0, 0, "FFFFFFFF",
         "0_KELVO", ""},
        {"out-of-range and mistyped fields",
         {net::NetValue(R"({"SkinTextureIndex":99999,"WheelCustoms":[{"SelectedRim":-4}],"BodyPaint":"red",)"
                        R"("LicensePlateValue":7,"WheelsSmokeColor":"not a colour"})"),
          net::NetValue(false), net::NetValue("x")},
         false, -1, 0, 0, "FFFFFFFF", "0_KELVO", ""},
        {"good fields kept, bad ones defaulted",
         {net::NetValue(R"({"SkinTextureIndex":2,"WheelCustoms":[{"SelectedRim":3},{"SelectedRim":500}],)"
                        R"("WheelsSmokeColor":"FF0000FF","LicensePlateValue":"3_AB_12"})"),
          net::NetValue(false), net::NetValue("x")},
         false, 2, 3, 0, "FF0000FF", "3_AB_12", ""},
        {"a bot with its name", {net::NetValue("{}"), net::NetValue(true), net::NetValue("Bot-7")}, true, -1, 0, 0,
         "FFFFFFFF", "0_KELVO", "Bot-7"},
        {"a bot whose name is too long",
         {net::NetValue("{}"), net::NetValue(true), net::NetValue(std::string(65, 'n'))}, true, -1, 0, 0, "FFFFFFFF",
         "0_KELVO", ""},
    };
    for (const Case& k : cases) {
        CarController* car = RemoteCar(2, k.data);
        auto* look = car->GetComponent<XQ::CarCustomization::CarCustomization>();
        ASSERT_NE(look, nullptr) << k.what;
        // A look must be there even when the sender gave no data, since the checks below read
        // through it.
        ASSERT_NE(look->CustomData, nullptr) << k.what;
        const auto& d = *look->CustomData;
        EXPECT_EQ(car->IsAICar, k.bot) << k.what;
        EXPECT_EQ(car->NickName, k.name) << k.what;
        EXPECT_EQ(d.SkinTextureIndex, k.skin) << k.what;
        // There are two wheel entries whatever the record held, even none or one. The assert
        // guards the indexing that follows.
        ASSERT_EQ(d.WheelCustoms.size(), 2u) << k.what;
        EXPECT_EQ(d.WheelCustoms[0].SelectedRim, k.rim0) << k.what;
        EXPECT_EQ(d.WheelCustoms[1].SelectedRim, k.rim1) << k.what;
        EXPECT_EQ(d.WheelsSmokeColor, k.smoke) << k.what;
        EXPECT_EQ(d.LicensePlateValue, k.plate) << k.what;
        EXPECT_FALSE(d.BodyPaint.empty()) << k.what;
        if (k.bot) {
            // The flag alone is not enough: a bot's copy must also have its driver component and
            // the bot name prefix.
            EXPECT_NE(car->GetComponent<XQ::CarAI::KVTAICarDriver>(), nullptr) << k.what;
            EXPECT_EQ(car->gameObject()->name().rfind("BOT_", 0), 0u) << k.what;
        }
        engine::Object::DestroyImmediate(car->gameObject());
    }
}

TEST_F(PlayerCarTest, AForcedResetRightsTheCarOnlyAtFiveKilometresAnHourOrLess) {
    // The limit is inclusive, so 5 resets the car and 5.01 does not.
    for (float speed : {5.0f, 5.01f}) {
        CarController* car = LocalCar();
        engine::Transform* t = car->transform();
        // Tipped on its side, with a heading of 40 degrees.
        t->set_rotation(Quaternion::Euler(0, 40, 90));
        const Vector3 start = t->position();
        // Written straight into the car script, because the car is really standing still.
        car->CarScript->speed = speed;
        car->ResetCar(true);
        // The move happens once the screen is black, so the check waits just past that point and
        // before the car has had time to drop far.
        engine::PlayerLoop::StepSeconds(0.35f);  // the screen is black after 0.3 s
        // A reset lifts the car. More than 2 m cannot be mistaken for the small shifts of a car
        // settling on the ground.
        const bool reset = t->position().y > start.y + 2.0f;
        EXPECT_EQ(reset, speed <= 5.0f) << speed;
        if (reset) {
            EXPECT_FLOAT_EQ(car->resetTime, 0.0f);
        }
        // Lets the rest of the reset run out before the car is destroyed and the next speed is
        // tried.
        engine::PlayerLoop::StepSeconds(1.0f);
        engine::Object::DestroyImmediate(car->gameObject());
    }
}
