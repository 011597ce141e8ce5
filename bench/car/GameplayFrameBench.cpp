// BM_GameplayFrame: one headless frame of the "Gameplay" scene on a map, with the player's car,
// seven other players' cars fed a state by their streams every frame, and the head-up display.
// Target: under 3 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/net/NetworkViewComponent.h"
#include "engine/render/Screen.h"
#include "game/Game-Files/Scripts/GameFlow.h"
#include "game/VehicleController/CarController.h"

namespace {

using XQ::VehicleController::CarController;
namespace net = engine::net;

// Times a frame of the running scene, including the cost of building and feeding the states of the
// seven remote cars. RemoteCar makes each of them from the template and binds a view that is not
// ours; it returns null when the template or its controller is absent. The benchmark starts the
// scene, lets it run, adds the cars, and then in each pass moves the clock, feeds every car and
// steps the loop once.
CarController* RemoteCar(int actor, engine::Vector3 at) {
    engine::GameObject* prefab = engine::Resources::LoadPrefab("vehicle/Cars/TestCar");
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::Instantiate(prefab, at, engine::Quaternion::identity());
    // The car stays inactive until its view has an owner, so it becomes active already marked as
    // remote.
    go->SetActive(false);
    auto* view = go->GetComponent<net::NetworkViewComponent>();
    if (!view) view = go->AddComponent<net::NetworkViewComponent>();
    auto nv = std::make_shared<net::NetworkView>();
    nv->view_id = 1000 + actor;
    nv->owner_actor = actor;
    nv->is_mine = false;
    view->Bind(nullptr, nv);
    go->SetActive(true);
    return go->GetComponent<CarController>();
}

void BM_GameplayFrame(benchmark::State& state) {
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Screen::SetSize(800, 600);
    std::string error;
    if (!GameFlow::Start("TestMap", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Runs four simulated seconds of the scene before the other cars join, outside the timing.
    engine::PlayerLoop::StepSeconds(4.0f);
    double clock = 0;
    CarController::SetNetworkClock([&clock] { return clock; });
    std::vector<CarController*> remotes;
    // Actors 2 to 8 get view ids 1002 to 1008 and stand 4 apart, from x = 4 to x = 28.
    for (int i = 0; i < 7; ++i)
        if (CarController* c = RemoteCar(2 + i, engine::Vector3(4.0f * (i + 1), 0.05f, 8))) remotes.push_back(c);
    // With fewer cars the frame would be lighter and the figure not comparable.
    if (remotes.size() != 7 || !CarController::LocalPlayerCar) {
        state.SkipWithError("the scene has no player's car or no car template");
        return;
    }
    engine::PlayerLoop::Step(2);
    int frame = 0;
    for (auto _ : state) {
        // The clock advances by hand, a sixtieth of a second a pass, however long the pass really
        // takes.
        clock += 1.0 / 60.0;
        ++frame;
        for (std::size_t i = 0; i < remotes.size(); ++i) {
            // Each state places the car 0.1 ahead of where it is now. At 60 frames a second that
            // is 6 a second, in line with the 6 in the last value.
            const engine::Vector3 p = remotes[i]->transform()->position();
            net::ValueList wire{net::NetValue(true),  net::NetValue(0.6f), net::NetValue(0.0f),
                                net::NetValue(0.1f),  net::NetValue(0.0f), net::NetValue(0.0f),
                                net::NetValue(0.0f),  net::NetValue(0.0f), net::NetValue(std::int32_t{1}),
                                net::NetValue(std::int32_t{1}), net::NetValue(false),
                                net::NetValue(net::Vec3{p.x, p.y, p.z + 0.1f}),
                                net::NetValue(net::Quat{0, 0, 0, 1}), net::NetValue(net::Vec3{0, 0, 6})};
            net::NetworkStream in(wire, 0);
            remotes[i]->OnSerializeNetworkView(in, {});
        }
        engine::PlayerLoop::Step(1);
    }
    // The clock function refers to a local variable, so it is taken out before that variable goes.
    CarController::SetNetworkClock(nullptr);
    engine::PlayerLoop::ResetAll();
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMillisecond);

}  // namespace
