#pragma once
// One worker thread for the common library's asynchronous forms (cipher, file reads and
// writes). Jobs run in the order queued; their results go back to the main thread through
// engine::MainThread::Post. Started on first use.
#include <functional>

namespace XQ::Common {

class BackgroundWorker {
public:
    // Safe from any thread.
    static void Enqueue(std::function<void()> job);
    // Blocks until every queued job has finished (tests, and engine::PlayerLoop::ResetAll so
    // that no job of one test lands in the next).
    static void WaitIdle();
};

}  // namespace XQ::Common
