// One acknowledged database write with the access rules, over HTTP on loopback: the client's
// call, the token check, the rules, the SQLite transaction and the answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

#include "engine/backend/Backend.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "services/backend/BackendServer.h"

namespace {

namespace eb = engine::backend;

// Times one write at a time: the loop sends a value and waits for its callback before the next, so
// the result is the delay of a full round trip, not throughput under load. Before that it starts a
// server on a new temporary folder and signs a client in, whose uid names the row.
void BM_BackendWrite(benchmark::State& state) {
    engine::Log::SetConsole(false);
    const auto dir = std::filesystem::temp_directory_path() / ("cargame-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    services::backend::BackendServerOptions so;
    so.dataFile = (dir / "bench.sqlite").string();
    services::backend::BackendServer server(so);
    if (!server.Start()) {
        state.SkipWithError("server did not start");
        return;
    }
    eb::BackendOptions co;
    co.url = server.url();
    co.persistLocalState = false;
    {
        // The inner block ends the client's life before the server is stopped.
        eb::Backend client(co);
        std::optional<eb::TaskResult<eb::User>> user;
        client.auth().SignInAnonymously([&](const auto& r) { user = r; }, eb::Deliver::WorkerThread);
        while (!user) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!user->completed()) {
            state.SkipWithError("sign-in failed");
            return;
        }
        const auto row = client.database().GetReference("Leaderboards/Drift-Points/" + user->value.uid);
        double score = 0;
        for (auto _ : state) {
            // The callback sets ok before the atomic done, so ok can be read once done is seen.
            // Both are locals, so the wait must finish before the pass ends.
            std::atomic<bool> done{false};
            bool ok = false;
            // The score rises with each pass, so no write repeats the stored value.
            row.SetValue({{"PlayerId", user->value.uid}, {"UserName", "Bench"}, {"Score", ++score}},
                         [&](const eb::TaskResult<eb::Done>& r) {
                             ok = r.completed();
                             done = true;
                         },
                         eb::Deliver::WorkerThread);
            while (!done) std::this_thread::yield();
            if (!ok) {
                state.SkipWithError("write refused");
                break;
            }
        }
    }
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
// The work happens on other threads, so wall time is measured, not this thread's CPU time.
BENCHMARK(BM_BackendWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
