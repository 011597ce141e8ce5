#pragma once
// The common library's asynchronous work is the engine's task (engine/core/Task.h): it
// completes on the main thread, and a routine awaiting it gets its value or its error:
//   auto task = XQ::Encryption::EncryptAsync(text);
//   std::string cipher = co_await task;   // throws engine::TaskError when it failed
//   task.ContinueWith([](const auto& t) { if (t.IsCompletedSuccessfully()) Use(t.Result()); });
// Use a task on the main thread only.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Task.h"

namespace XQ {

template <class T>
using AsyncTask = engine::Task<T>;

// Runs `work` on the background worker and completes the task with its result (or its
// exception's text) on the main thread.
template <class T>
AsyncTask<T> RunInBackground(std::function<T()> work);

}  // namespace XQ

#include "game/Common/Util/BackgroundWorker.h"

namespace XQ {

template <class T>
AsyncTask<T> RunInBackground(std::function<T()> work) {
    AsyncTask<T> task = AsyncTask<T>::Pending();
    Common::BackgroundWorker::Enqueue([task, work = std::move(work)]() mutable {
        // Only the result crosses threads; the task's state is touched on the main thread.
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                task.PostResult({});
            } else {
                task.PostResult(work());
            }
        } catch (const std::exception& e) {
            task.PostError(e.what());
        } catch (...) {
            task.PostError("unknown failure");
        }
    });
    return task;
}

}  // namespace XQ
