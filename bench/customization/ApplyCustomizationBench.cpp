// Dressing a car in a look with 20 decals and a plate (target: under 10 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CustomizableCar.h"
#include "VehicleTestWorld.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "game/VehicleController/Customization/CarCustomization.h"

// Spawns one car, fills one look record with paint, decals, front glass writing and a plate, then
// times applying that record over and over. The player loop is reset and the preferences are
// opened in memory before the car is spawned, so the run starts from an empty state. A timed pass
// covers copying the record, ApplyNow and one 0.02 s step.
static void BM_ApplyCustomization(benchmark::State& state) {
    using namespace XQ::CarCustomization;
    engine::Log::SetConsole(false);
    // A content directory named in the environment wins over the path compiled in.
    if (!std::getenv("CARGAME_CONTENT_DIR")) engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    TorvaCarControllerV* car =
        vehicle_test::SpawnCar(customization_test::MakeCustomizableCarTemplate(), engine::Vector3{0, 0.5f, 0});
    auto* look = car->GetComponent<CarCustomization>();
    auto record = std::make_shared<CarCustomData>();
    record->BodyPaint[0].PaintColor = "C01020FF";
    record->Decals.DecalsList.resize(20);
    for (size_t i = 0; i < record->Decals.DecalsList.size(); ++i) {
        auto& decal = record->Decals.DecalsList[i];
        // The row of decals runs along z from -1.8 for i = 0 to 1.62 for i = 19.
        decal.Position = engine::Vector3{0.0f, 1.5f, -1.8f + 0.18f * static_cast<float>(i)};
        decal.Rotation = engine::Quaternion::Euler(180.0f, 0.0f, 0.0f);
        decal.Scale = engine::Vector3{0.4f, 3.0f, 0.4f};
    }
    record->FrontGlassWritingValue = "XQ Drift";
    record->LicensePlateValue = "10_2024_ABC";
    for (auto _ : state) {
        // ApplyNow is handed a new copy on each pass, and making it is part of the measured time.
        benchmark::DoNotOptimize(look->ApplyNow(CarCustomData::Copy(record)));
        engine::PlayerLoop::Step(1, 0.02f);  // the replaced plates and tyres go at the end of the frame
    }
    engine::PlayerLoop::ResetAll();
}
BENCHMARK(BM_ApplyCustomization)->Unit(benchmark::kMillisecond);

