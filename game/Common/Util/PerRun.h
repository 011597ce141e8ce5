#pragma once
// Class-wide state that lives for one run: the frame loop's reset (every test's clean start)
// sets it back to its default. Kept in a function-local static:
//
//   std::string& Selected() {
//       static XQ::Common::PerRun<std::string> selected;
//       return selected.get();
//   }
#include <utility>

#include "engine/core/PlayerLoop.h"

namespace XQ::Common {

template <class T>
class PerRun {
public:
    PerRun() {
        engine::PlayerLoop::AddResetHook([this] { value_ = T{}; });
    }
    PerRun(const PerRun&) = delete;
    PerRun& operator=(const PerRun&) = delete;

    T& get() { return value_; }

private:
    T value_{};
};

}  // namespace XQ::Common
