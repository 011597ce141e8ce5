/*
 * Runs a watching routine owned by a component, so the scheduler stopping it before `done` holds
 * fires `onStop`.
 */
#include "engine/core/Task.h"

#include "engine/core/Component.h"

namespace engine::detail {

namespace {
Coroutine Watch(std::function<bool()> done) {
    WaitUntil finished(std::move(done));  // named: see the note on waits in Coroutine.h
    co_await finished;
}
}  // namespace

void StartWatch(Component* owner, std::function<bool()> done, std::function<void()> onStop) {
    if (!owner->isActiveAndEnabled()) {
        onStop();
        return;
    }
    auto handle = Coroutines::Start(Watch(std::move(done)), owner, "\x01task-watch");
    // Hooked up only while still running; a watch that already ended drops `onStop`.
    if (auto st = handle.lock(); st && !st->done && !st->stopped) st->onStop = std::move(onStop);
}

}  // namespace engine::detail
