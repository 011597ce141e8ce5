#pragma once
// Main-thread dispatcher: worker threads post actions that run on the main thread at the
// start of the next frame (or when a test calls RunPending). Game state is touched on the
// main thread only.
#include <functional>

namespace engine {

class MainThread {
public:
    // Safe from any thread.
    static void Post(std::function<void()> action);
    // Runs everything posted so far (actions posted while running wait for the next call).
    // Returns how many ran. Called by the frame loop; tests may call it directly.
    static int RunPending();
    static int pendingCount();
    // True on the thread that called MarkMainThread (the loop's thread; the first caller by default).
    static bool IsMainThread();
    static void MarkMainThread();
    // Drops everything pending (test reset).
    static void Reset();
};

}  // namespace engine
