// BM_SaveRecord: one save of a player record with eight cars, each with its customization
// (paint, two axles, four decal layers, glass writing, plate): the JSON, the cipher and the two
// writes (the record and its last good copy) to the storage file. Target: under 2 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/Encryption.h"
#include "game/Game-Files/Scripts/DataManager.h"

namespace {

// Builds one fixed player record and times saving it, first as a whole with the preferences in a
// temporary file, then stage by stage with the preferences in memory. Both benchmarks open the
// preferences first and then place the record in DataManager::Data(), the shared state that
// SaveData works from. Setting the stages beside the full save shows where the time goes.
PlayerData EightCars() {
    PlayerData d;
    d.Currency = {123456, 42};
    d.UserName = "Player_123456";
    d.UserId = "123456_1767225600000";
    d.Country = "SA";
    d.Score = 987654;
    for (int i = 0; i < 8; ++i) {
        PlayerCar car;
        car.CarId = "Car-" + std::to_string(i);
        // CustomData is dereferenced right after construction, so a new PlayerCar must already
        // hold a look.
        auto& look = *car.CustomData;
        look.BodyPaint.resize(2);
        look.FrontGlassWritingValue = "كلفو";
        look.RearGlassWritingValue = "DRIFT KING";
        look.LicensePlateValue = "3_12345_A";
        for (int k = 0; k < 4; ++k) {
            XQ::CarCustomization::DecalInfo decal;
            decal.Index = k;
            decal.Position = {0.1f * k, 0.5f, -0.3f};
            decal.Rotation = engine::Quaternion::identity();
            decal.HexColor = "FF8800FF";
            look.Decals.DecalsList.push_back(decal);
        }
        d.PlayerCars.push_back(std::move(car));
    }
    return d;
}

void BM_SaveRecord(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time from sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("bench-save-record-" + std::to_string(::getpid()) + ".sqlite");
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::Open(file.string());
    DataManager::Data() = EightCars();
    for (auto _ : state) DataManager::SaveData();
    // Read back before Close, while the preferences are still open. It counts the text as stored,
    // not the plain JSON.
    state.counters["record_bytes"] =
        static_cast<double>(engine::PlayerPrefs::GetString(DataManager::kStorageKey).size());
    engine::PlayerPrefs::Close();
    std::filesystem::remove(file);
    engine::PlayerLoop::ResetAll();
}
BENCHMARK(BM_SaveRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The argument picks the stage: 0 makes the JSON, 1 encrypts it, 2 stores the finished text, and
// any other value runs the whole of SaveData.
void BM_SaveRecordParts(benchmark::State& state) {
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    DataManager::Data() = EightCars();
    // Both strings are made once outside the loop, so stages 1 and 2 are timed without the work
    // that comes before them.
    const std::string json = engine::DumpJson(DataManager::Data());
    const std::string text = XQ::Encryption::Encrypt(json);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(engine::DumpJson(DataManager::Data()));
                break;
            case 1:
                benchmark::DoNotOptimize(XQ::Encryption::Encrypt(json));
                break;
            case 2:
                engine::PlayerPrefs::SetString(DataManager::kStorageKey, text);
                break;
            default:
                DataManager::SaveData();
                break;
        }
    }
    engine::PlayerLoop::ResetAll();
}
// DenseRange includes both ends, so 0, 1, 2 and 3 are run, and 3 reaches the default case.
BENCHMARK(BM_SaveRecordParts)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
}  // namespace
