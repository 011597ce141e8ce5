/*
 * Splits a car's work by who controls it. Awake settles the role from the network view's ownership
 * and creation data, and Start names, tags and dresses the car by that role. On the local player's
 * car Update turns a controls reading into the car's inputs, and the state stream writes out the
 * car's values. On a copy owned elsewhere the stream fills the received fields, which FixedUpdate
 * feeds to the car while it pulls the pose. That pull rests while currentVelocity has no x or z
 * part, which is how other methods switch it off.
 */
#include "game/VehicleController/CarController.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/net/NetworkViewComponent.h"
#include "engine/net/RemoteCalls.h"
#include "engine/net/RoomRuntime.h"
#include "engine/physics/Rigidbody.h"
#include "game/Common/PlayerSettings/GameSettings.h"
#include "game/Common/PlayerSettings/UI/ControlsSettingsController.h"
#include "game/Common/UI/BlackFade.h"
#include "game/Common/UI/RemotePlayerIdUI.h"
#include "game/Common/Util/PerRun.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"
#include "game/SimpleCharacterController/CharacterController.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/VehicleController/AI/KVTAICarDriver.h"
#include "game/VehicleController/EnterExitVehicle.h"
#include "game/VehicleController/Customization/CarCustomization.h"

namespace XQ::VehicleController {

using engine::Vector3;
using engine::Quaternion;

namespace {

// What a peer's creation data may carry: a customization record, a nick name.
constexpr std::size_t kMaxCreationJson = 32 * 1024;
// Counted in bytes: a bot name of 64 is taken, one of 65 is dropped whole rather than cut, and
// NickName stays empty.
constexpr std::size_t kMaxNickName = 64;

// Filled in during static initialisation. The strings are the link to the view->RPC calls below,
// so a name has to change in both places.
const bool kRpcsRegistered = [] {
    engine::net::RpcRegistry::Add("SetPosition", &CarController::SetPosition);
    engine::net::RpcRegistry::Add("ReEnableCharacterRPC", &CarController::ReEnableCharacterRPC);
    return true;
}();

// Returned by reference, so that NetworkTime reads the same slot that SetNetworkClock overwrites.
// An empty function means no override.
std::function<double()>& ClockOverride() {
    static XQ::Common::PerRun<std::function<double()>> clock;
    return clock.get();
}

engine::net::NetworkViewComponent* ViewOf(const engine::Component* c) {
    return c->GetComponent<engine::net::NetworkViewComponent>();
}

// One NaN or infinite component refuses the whole value, since it would spread through later Lerps
// and position sums.
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The room client of the car's runtime, when it is in a room.
engine::net::RoomClient* RoomOf(engine::net::NetworkViewComponent* view) {
    engine::net::RoomRuntime* runtime = view && view->runtime() ? view->runtime() : nullptr;
    if (!runtime) return nullptr;
    return runtime->client().in_room() ? &runtime->client() : nullptr;
}

}  // namespace

double CarController::NetworkTime() {
    if (const auto& clock = ClockOverride()) return clock();
    return engine::net::RoomRuntime::Main()->client().server_time();
}

void CarController::SetNetworkClock(std::function<double()> clock) {
    (void)kRpcsRegistered;
    ClockOverride() = std::move(clock);
}

// The handle cached in Awake wins, then the car's own body, then a fresh lookup, so a call before
// Awake can still find one. The result can be null.
engine::Rigidbody* CarController::Body() const {
    if (engine::Rigidbody* body = rigid.get()) return body;
    if (TorvaCarControllerV* car = CarScript.get()) return car->rigid();
    return GetComponent<engine::Rigidbody>();
}

// 0 doubles as "no owner": both remote-call handlers test for it, so a sender number of 0 cannot
// match an unbound car.
int CarController::OwnerActor() const {
    engine::net::NetworkViewComponent* view = ViewOf(this);
    return view && view->view() ? view->OwnerActorNr() : 0;
}

void CarController::Awake() {
    IsInGameScene = engine::SceneManager::GetActiveScene().name() != "MainMenu";
    CarScript = GetComponent<TorvaCarControllerV>();
    rigid = GetComponent<engine::Rigidbody>();
    if (!IsInGameScene) return;

    // A car without a bound network view is an offline car: always this player's.
    engine::net::NetworkViewComponent* view = ViewOf(this);
    const bool networked = view && view->view();
    IsAICar = false;
    NickName.clear();
    if (networked) {
        // Index 0 holds the look, 1 the bot flag and 2 the bot's name. A list of one value or none
        // leaves the car a non-bot without a warning.
        const engine::net::ValueList& data = view->CreationData();
        if (data.size() > 1) {
            if (data[1].is(engine::net::NetKind::Bool)) IsAICar = data[1].as_bool();
            else engine::Log::Warning("[CarController] : creation data index 1 is not a bool; not a bot");
        }
    }
    // A bot is local too on the peer that owns it, so a test for the player's own car needs both
    // this flag and IsAICar.
    IsLocalPlayer = networked ? view->IsMine() : true;

    TorvaCarControllerV* car = CarScript.get();
    if (IsLocalPlayer && !IsAICar) {
        LocalPlayerCar = this;
        // A car that another component drives keeps the gearbox that component chose.
        if (!OverrideInputs) OnControllerSettingsChange();
        // The event can outlive the car, so the callback holds a Ref and checks it, and the token
        // lets OnDestroy remove the listener.
        controlsToken_ = XQ::Common::Settings::ControlsSettingsController::OnControlsChange.Add(
            [self = engine::Ref<CarController>(this)] {
                if (self) self->OnControllerSettingsChange();
            });
        if (car) car->IsLocal = true;
    } else if (car) {
        car->IsLocal = false;
    }

    if (networked && IsAICar) {
        const engine::net::ValueList& data = view->CreationData();
        if (data.size() > 2 && data[2].is(engine::net::NetKind::Text) && data[2].as_text().size() <= kMaxNickName)
            NickName = data[2].as_text();
        else
            engine::Log::Warning("[CarController] : a bot car's name is missing or not a short text");
    } else if (networked) {
        if (engine::net::PlayerRef owner = view->Owner()) NickName = owner->nick_name;
    }
}

void CarController::Start() {
    TorvaCarControllerV* car = CarScript.get();
    if (!IsInGameScene) {
        if (car) {
            car->canControl = false;
            if (car->engineRunning) car->KillOrStartEngine();
        }
        return;
    }
    if (engine::net::NetworkViewComponent* view = ViewOf(this)) {
        // The car joins the observed list once, and before the early return for the local player,
        // so that owned and remote copies alike are listed. An empty list is left empty.
        const bool listed = std::any_of(view->observed.begin(), view->observed.end(),
                                        [this](const engine::Ref<engine::Component>& c) { return c.get() == this; });
        if (!listed && !view->observed.empty()) view->observed.push_back(engine::Ref<engine::Component>(this));
    }
    engine::GameObject* go = gameObject();
    if (IsLocalPlayer && !IsAICar) {
        go->set_name("YOU_" + go->name());
        return;
    }
    if (IsAICar) {
        go->set_name("BOT_" + go->name());
        AddNameTag();
        MarkAsBot();
    } else {
        go->set_name("Remote_" + std::to_string(OwnerActor()) + "_" + go->name());
    }
    Dress();
    // Starts the silence count at creation. Left at 0, a network time above 2 would make the first
    // FixedUpdate brake a copy that has had no chance to receive a state.
    networkLastReceivedTime = NetworkTime();
}

// Uses the NickName that Awake read. Without the interface or its prefab the bot goes untagged and
// nothing is logged.
void CarController::AddNameTag() {
    GameplayUI* ui = GameplayUI::Instance();
    engine::GameObject* prefab = ui ? ui->RemotePlayerIdUIPrefab.get() : nullptr;
    if (!prefab) return;
    engine::GameObject* tag = engine::Instantiate(prefab, ui->RemotePlayerUIContainer.get());
    auto* id = tag ? tag->GetComponentInChildren<XQ::Common::UI::RemotePlayerIdUI>(true) : nullptr;
    if (!id) return;
    // The in-room players' colours are not at hand here; a bot's tag is white.
    id->SetTarget(transform(), NickName, engine::Color::white(), -1, 2.0f, Vector3(0, 35, 0));
}

// Three cases end in the default look: no creation data, a first value that is not text, and text
// above 32768 bytes. The size is tested before parsing, so an oversized record never reaches the
// parser. The local player's own car does not come through here, because Start returns earlier.
void CarController::Dress() {
    auto* look = GetComponent<XQ::CarCustomization::CarCustomization>();
    if (!look) look = gameObject()->AddComponent<XQ::CarCustomization::CarCustomization>();
    engine::net::NetworkViewComponent* view = ViewOf(this);
    const engine::net::ValueList* data = view && view->view() ? &view->CreationData() : nullptr;
    if (!data || data->empty()) {
        look->ApplyDefaultData();
        return;
    }
    const engine::net::NetValue& json = (*data)[0];
    if (!json.is(engine::net::NetKind::Text) || json.as_text().size() > kMaxCreationJson) {
        engine::Log::Warning("[CarController] : creation data index 0 is not a customization text of at most " +
                             std::to_string(kMaxCreationJson) + " bytes; the car wears its default look");
        look->ApplyDefaultData();
        return;
    }
    look->ApplySaveData(XQ::CarCustomization::CarCustomData::FromPeerJson(json.as_text(), look->CarId));
}

// Touches no car, so a reading can also be filled in by hand and passed to ApplyControls. The gear
// fields use the key-down forms; with the held forms one long press would shift again on each
// frame.
CarController::DriverControls CarController::ReadControls() {
    using engine::Input;
    using engine::TouchControls;
    DriverControls c;
    c.vertical = Input::GetAxis("Vertical");
    c.horizontal = Input::GetAxis("Horizontal");
    c.gas = TouchControls::GetButton("Gas");
    c.brake = TouchControls::GetButton("Brake");
    c.gyroBrake = TouchControls::GetButton("Gyro-Brake");
    c.handbrake = Input::GetKey(engine::KeyCode::Space) || TouchControls::GetButton("Handbrake") ||
                  TouchControls::GetButton("Handbrake-2");
    c.steerRight = TouchControls::GetButton("Steer-Right");
    c.steerLeft = TouchControls::GetButton("Steer-Left");
    c.gearUp = Input::GetKeyDown(engine::KeyCode::LeftShift) || TouchControls::GetButtonDown("Gear-Up");
    c.gearDown = Input::GetKeyDown(engine::KeyCode::LeftControl) || TouchControls::GetButtonDown("Gear-Down");
    c.nitrous = Input::GetKey(engine::KeyCode::F) || TouchControls::GetButton("Nitrous");
    c.tiltStyle = XQ::Common::Settings::GameSettings::CarInput() == XQ::Common::Settings::CarInputType::Gyro;
    c.tilt = c.tiltStyle ? Input::acceleration().x : 0.0f;
    c.gyroSensitivity = XQ::Common::Settings::GameSettings::GyroSensitivity();
    return c;
}

void CarController::ApplyControls(const DriverControls& c) {
    TorvaCarControllerV* car = CarScript.get();
    if (!car) return;
    auto in = std::make_shared<TorvaCarInputs>();
    // With control off the car gets the handbrake alone: the reading is dropped, no gear is
    // shifted and fuelInput stays as it was.
    if (!car->canControl) {
        in->handbrakeInput = 1.0f;
        car->inputs = std::move(in);
        return;
    }
    in->throttleInput = c.vertical + (c.gas ? 1.0f : 0.0f);
    // The axis adds to the brake only below zero. With vertical at -0.4 and the brake button held,
    // the brake is 0.4 + 1 = 1.4 while the throttle is -0.4; with vertical at 0.5 the axis part is
    // 0. The sums are not clamped here.
    in->brakeInput = (c.vertical > 0.0f ? 0.0f : std::min(-c.vertical, 1.0f)) + (c.brake ? 1.0f : 0.0f) +
                     (c.gyroBrake ? 1.0f : 0.0f);
    in->handbrakeInput = c.handbrake ? 1.0f : 0.0f;
    float steer = c.horizontal + (c.steerRight ? 1.0f : 0.0f) - (c.steerLeft ? 1.0f : 0.0f);
    // Tilt adds to the axis and buttons instead of replacing them: a tilt of 0.2 at sensitivity
    // 1.5 adds 0.2 * 1.5 * 2 = 0.6.
    if (c.tiltStyle) steer += c.tilt * c.gyroSensitivity * 2.0f;
    in->steerInput = steer + c.wheel;
    if (!car->automaticGear) {
        if (c.gearUp) car->ShiftGearUp();
        if (c.gearDown) car->ShiftGearDown();
    }
    // Direction -1 rules nitrous out even while it is held. Otherwise nitrous overwrites the
    // throttle worked out above with 1 and fills the fuel input: from 0.3, Clamp01(1.3) gives 1.
    if (car->direction == -1) {
        in->boostInput = 0.0f;
    } else if (c.nitrous) {
        in->boostInput = 1.0f;
        in->throttleInput = 1.0f;
        car->fuelInput = engine::Mathf::Clamp01(car->fuelInput + 1.0f);
    }
    car->inputs = std::move(in);
}

void CarController::Update() {
    if (!IsInGameScene || OverrideInputs || IsAICar || !IsLocalPlayer) return;
    ApplyControls(ReadControls());
}

// Runs for copies owned by another peer, and in a fixed order: silence check, pull, then inputs.
// StopAllInputs changes the fields that the later two read, so a silent car brakes in this same
// step.
void CarController::FixedUpdate() {
    if (!IsInGameScene || IsLocalPlayer) return;
    TorvaCarControllerV* car = CarScript.get();
    // The comparison is strict: with the last state at 10.0, time 12.0 still passes and 12.1 stops
    // the car. It repeats on each step until a new state arrives.
    if (NetworkTime() - networkLastReceivedTime > kSilenceSeconds) StopAllInputs();

    // StopAllInputs and SetPosition zero the velocity to keep a stopped or freshly placed car from
    // being drawn to an older pose. Vertical speed alone does not start the pull.
    if (currentVelocity.x != 0.0f || currentVelocity.z != 0.0f) {
        engine::Transform* t = transform();
        const float dt = engine::Time::fixedDeltaTime();
        // The target is the received position moved on by its age: at 20 m/s and 0.1 s old it lies
        // 2 m ahead. With a step of 0.02 s the Lerp factor is 0.1, so the car closes a tenth of
        // the gap per step. At 15 or more it jumps to the received pose without that lead.
        if (Vector3::Distance(t->position(), correctPlayerPos) < kSnapDistance) {
            const Vector3 ahead = correctPlayerPos + currentVelocity * (engine::Time::time() - updateTime);
            t->set_position(Vector3::Lerp(t->position(), ahead, engine::Mathf::Clamp01(dt * 5.0f)));
            t->set_rotation(Quaternion::Lerp(t->rotation(), correctPlayerRot, dt * 5.0f));
        } else {
            t->set_position(correctPlayerPos);
            t->set_rotation(correctPlayerRot);
        }
    }
    if (!car) return;
    // After a silence the steering, clutch, fuel, gear and direction written here are still the
    // last received ones, since StopAllInputs leaves them alone.
    auto in = std::make_shared<TorvaCarInputs>();
    in->throttleInput = gasInput;
    in->brakeInput = brakeInput;
    in->steerInput = steerInput;
    in->clutchInput = clutchInput;
    in->handbrakeInput = handbrakeInput;
    in->boostInput = boostInput;
    car->inputs = std::move(in);
    car->fuelInput = idleInput;
    // A peer's gear and direction index the gearbox: keep them to what this car has.
    const int topGear = std::max(0, static_cast<int>(car->gears.size()) - 1);
    // The size is cast to int before 1 is taken off, so an empty gear list gives -1 and then 0
    // instead of wrapping. With six gears, a received 9 becomes 5 and -1 becomes 0.
    car->currentGear = engine::Mathf::Clamp(gear, 0, topGear);
    car->direction = engine::Mathf::Clamp(direction, -1, 1);
    car->changingGear = changingGear;
}

// Writer and reader must agree on order and kinds: one bool, seven floats, two 32-bit integers,
// one bool, then position, rotation and velocity, 14 values in all. A value added on one side
// alone shifts the ones after it.
void CarController::OnSerializeNetworkView(engine::net::NetworkStream& stream, const engine::net::StreamInfo&) {
    TorvaCarControllerV* car = CarScript.get();
    if (stream.isWriting()) {
        engine::Transform* t = transform();
        engine::Rigidbody* body = Body();
        const Vector3 p = t->position();
        const Quaternion r = t->rotation();
        const Vector3 v = body ? body->velocity() : Vector3();
        stream.SendNext(car ? car->canControl : false);
        stream.SendNext(car ? car->throttleInput : 0.0f);
        stream.SendNext(car ? car->brakeInput : 0.0f);
        stream.SendNext(car ? car->steerInput : 0.0f);
        stream.SendNext(car ? car->handbrakeInput : 0.0f);
        stream.SendNext(car ? car->boostInput : 0.0f);
        stream.SendNext(car ? car->clutchInput : 0.0f);
        stream.SendNext(car ? car->fuelInput : 0.0f);
        stream.SendNext(static_cast<std::int32_t>(car ? car->currentGear : 0));
        stream.SendNext(static_cast<std::int32_t>(car ? car->direction : 1));
        stream.SendNext(car ? car->changingGear : false);
        stream.SendNext(engine::net::Vec3{p.x, p.y, p.z});
        stream.SendNext(engine::net::Quat{r.x, r.y, r.z, r.w});
        stream.SendNext(engine::net::Vec3{v.x, v.y, v.z});
        return;
    }
    // The values land in locals first, so a state that fails the check below leaves no
    // half-updated mix in the fields. Its arrival times stay old too, which lets the silence count
    // run on.
    bool control = false, shifting = false;
    float f[7] = {};
    std::int32_t g = 0, dir = 1;
    engine::net::Vec3 p{}, v{};
    engine::net::Quat r{};
    stream.Read(control);
    for (float& x : f) stream.Read(x);
    stream.Read(g);
    stream.Read(dir);
    stream.Read(shifting);
    stream.Read(p);
    stream.Read(r);
    stream.Read(v);
    const Vector3 pos(p.x, p.y, p.z), vel(v.x, v.y, v.z);
    const Quaternion rot(r.x, r.y, r.z, r.w);
    // A state that is short, of the wrong kinds or not finite changes nothing.
    if (!stream.ok() || !Finite(pos) || !Finite(rot) || !Finite(vel) ||
        !std::all_of(std::begin(f), std::end(f), [](float x) { return std::isfinite(x); })) {
        engine::Log::Warning("[CarController] : dropped a car state that is not 14 finite values of the car's kinds");
        return;
    }
    if (car) car->canControl = control;
    gasInput = f[0];
    brakeInput = f[1];
    steerInput = f[2];
    handbrakeInput = f[3];
    boostInput = f[4];
    clutchInput = f[5];
    // The seventh float is the sender's fuelInput; it waits here as idleInput until FixedUpdate
    // writes it back to the car's fuelInput.
    idleInput = f[6];
    gear = g;
    direction = dir;
    changingGear = shifting;
    correctPlayerPos = pos;
    correctPlayerRot = rot;
    currentVelocity = vel;
    // Two clocks are stamped: local game time gives the age of the position for the pull, and
    // network time feeds the silence check. Each must be compared with its own clock.
    updateTime = engine::Time::time();
    networkLastReceivedTime = NetworkTime();
}

void CarController::SendPosition() {
    engine::net::NetworkViewComponent* view = ViewOf(this);
    if (!view || !view->view()) return;
    const Vector3 p = transform()->position();
    const Quaternion r = transform()->rotation();
    view->RPC("SetPosition", engine::net::RpcTarget::Others,
              {engine::net::Vec3{p.x, p.y, p.z}, engine::net::Quat{r.x, r.y, r.z, r.w}});
}

// Places the car at once instead of through the pull. An unbound car has owner 0 and refuses the
// call whoever sent it.
void CarController::SetPosition(Vector3 position, Quaternion rotation, const engine::net::RpcInfo& info) {
    const int owner = OwnerActor();
    if (owner == 0 || info.sender_actor != owner) {
        engine::Log::Warning("[CarController] : ignored \"SetPosition\" from actor " +
                             std::to_string(info.sender_actor) + ", who does not own the car");
        return;
    }
    if (!Finite(position) || !Finite(rotation)) {
        engine::Log::Warning("[CarController] : ignored \"SetPosition\" with a pose that is not finite");
        return;
    }
    // The stored target moves along with the transform, and the zero velocity keeps FixedUpdate
    // from pulling until a later state brings a new one.
    correctPlayerPos = position;
    correctPlayerRot = rotation;
    currentVelocity = Vector3();
    transform()->set_position(position);
    transform()->set_rotation(rotation);
}

// Without a bound view nothing is sent, and the character is not moved or shown from here either.
void CarController::ReEnableCharacter(Vector3 newPosition, std::int32_t actorNr) {
    engine::net::NetworkViewComponent* view = ViewOf(this);
    if (!view || !view->view()) return;
    view->RPC("ReEnableCharacterRPC", engine::net::RpcTarget::AllBuffered,
              {engine::net::Vec3{newPosition.x, newPosition.y, newPosition.z}, actorNr});
}

// Outside a room there is no master to compare with, so the owner test alone decides. The sender
// is checked before the position, and a position that is not finite is dropped without a warning.
void CarController::ReEnableCharacterRPC(Vector3 newPosition, std::int32_t actorNr, const engine::net::RpcInfo& info) {
    engine::net::NetworkViewComponent* view = ViewOf(this);
    engine::net::RoomClient* room = RoomOf(view);
    const int owner = OwnerActor();
    const engine::net::PlayerRef master = room ? room->master_client() : nullptr;
    const bool fromMaster = master && master->actor_number == info.sender_actor;
    if (!(owner != 0 && info.sender_actor == owner) && !fromMaster) {
        engine::Log::Warning("[CarController] : ignored \"ReEnableCharacterRPC\" from actor " +
                             std::to_string(info.sender_actor) + ", neither the car's owner nor the master");
        return;
    }
    if (!Finite(newPosition)) return;
    // Only the local character is known here; the characters of other actors live with the
    // in-room players.
    const engine::net::PlayerRef local = room ? room->local_player() : nullptr;
    // In a room, peers other than the addressed actor stop here. Without a room the actor number
    // is not compared.
    if (room && (!local || local->actor_number != actorNr)) return;
    engine::GameObject* character = XQ::SimpleCharacterController::CharacterController::LocalPlayerCharacter.get();
    if (!character) return;
    // Moved before it is activated, so the character does not show up for a moment at its old
    // place.
    character->transform()->set_position(newPosition);
    character->SetActive(true);
}

// The pose is aimed at where the car stands now, so no old target is left for the pull to use.
// Owned cars return at once, local bots included.
void CarController::StopAllInputs() {
    if (IsLocalPlayer) return;
    gasInput = 0.0f;
    brakeInput = 0.0f;
    boostInput = 0.0f;
    handbrakeInput = 1.0f;
    correctPlayerPos = transform()->position();
    correctPlayerRot = transform()->rotation();
    currentVelocity = Vector3();
}

// Built to be called repeatedly: an unforced flip needs more than 3 seconds of deltaTime summed
// over calls that find the car on its side, for example 151 calls at 0.02 s. Force skips the roll
// test and the wait, but not the speed limit, so a car faster than 5 is not flipped either way.
void CarController::ResetCar(bool forceReset) {
    TorvaCarControllerV* car = CarScript.get();
    if (!car) return;
    engine::Rigidbody* body = Body();
    if (!forceReset) {
        const float roll = transform()->eulerAngles().z;
        // The roll is tested as an angle that runs up to 360, so a lean of 30 degrees the other
        // way reads as 330 and counts as upright. A kinematic body is left alone.
        if (!(car->speed < 5.0f && !(body && body->isKinematic) && roll > 60.0f && roll < 300.0f)) return;
    }
    resetTime += engine::Time::deltaTime();
    if (!(resetTime > 3.0f || forceReset) || car->speed > 5.0f) return;
    FlipNow();
}

// The move happens behind the black screen: 0.3 s fade in, turn and lift, 0.5 s wait, 0.45 s fade
// out. resetRunning_ stays set until the last callback, so calls in between, forced ones too, do
// nothing.
void CarController::FlipNow() {
    if (resetRunning_) return;
    resetRunning_ = true;
    // The callbacks run later and the car may be gone by then, so they hold a Ref and check it.
    engine::Ref<CarController> self(this);
    XQ::Common::BlackFade::FadeIn(
        [self] {
            CarController* c = self.get();
            if (!c) return;
            // Range must give 0, 1 or 2 here, so its upper bound is exclusive. Index 2 moves the
            // car 1.5 along world x and 3 up.
            static constexpr float kSideSteps[3] = {-1.5f, 0.0f, 1.5f};
            const float side = kSideSteps[engine::Random::Range(0, 3)];
            engine::Transform* t = c->transform();
            t->set_rotation(Quaternion::identity());
            t->set_position(t->position() + Vector3(side, 3.0f, 0.0f));
            c->resetTime = 0.0f;
            // The Ref is passed as a parameter, not captured: a coroutine keeps its parameters in
            // its own frame, while captures would die with this temporary lambda at the first
            // suspension.
            c->StartCoroutine([](engine::Ref<CarController> me) -> engine::Coroutine {
                co_await engine::WaitForSeconds{0.5f};
                XQ::Common::BlackFade::FadeOut([me] {
                    if (CarController* c2 = me.get()) c2->resetRunning_ = false;
                }, 0.45f);
            }(self));
        },
        0.3f);
}

// An existing driver is reused, but the event is raised on each call. Listeners run before this
// method sets IsDriverIn, so they cannot rely on it yet.
void CarController::MarkAsBot() {
    auto* driver = GetComponent<XQ::CarAI::KVTAICarDriver>();
    if (!driver) driver = gameObject()->AddComponent<XQ::CarAI::KVTAICarDriver>();
    OnAICarCreated.Invoke(driver);
    if (auto* enterExit = GetComponent<EnterExitVehicle>()) enterExit->IsDriverIn = true;
}

// Awake calls this once for the starting value, and the settings event calls it after that. A car
// without a controller is skipped.
void CarController::OnControllerSettingsChange() {
    if (TorvaCarControllerV* car = CarScript.get())
        car->automaticGear = XQ::Common::Settings::GameSettings::CarTransmission() == XQ::Common::Settings::CarTransmissionType::Automatic;
}

// Because StopAllInputs ignores owned cars, a pause brakes remote copies alone. Resuming restores
// nothing; the next received state does.
void CarController::OnApplicationPause(bool paused) {
    if (paused) StopAllInputs();
}

// A token of 0 means that no listener was added, as on bots and remote cars. Clearing it makes a
// second call harmless.
void CarController::OnDestroy() {
    if (controlsToken_) XQ::Common::Settings::ControlsSettingsController::OnControlsChange.Remove(controlsToken_);
    controlsToken_ = 0;
}

}  // namespace XQ::VehicleController
