#pragma once
// Event lists that components expose as fields so that other code (and scene files) can hook
// into them: `XQ::VessaVoidCallback` (no argument) and `VessaIntEvent` (one int).
// Listeners are wired in the scene file (target object, method by name, optional argument) or
// added at run time; raising the list calls the wired ones, then the run-time ones, in order.
#include "engine/core/EventList.h"

namespace XQ {

template <class... Args>
class VessaEvent : public engine::EventList<Args...> {
public:
    using Base = engine::EventList<Args...>;
    using typename Base::Handler;
    VessaEvent() = default;
    // A copy (Instantiate) keeps the wired calls and the run-time listeners alike, so listeners
    // set on a template travel with its copies.
    VessaEvent(const VessaEvent& o) : Base(o) { engine::Event<Args...>::operator=(o); }
    VessaEvent& operator=(const VessaEvent& o) {
        if (this != &o) {
            Base::operator=(o);
            engine::Event<Args...>::operator=(o);
        }
        return *this;
    }
    VessaEvent(VessaEvent&&) noexcept = default;
    VessaEvent& operator=(VessaEvent&&) noexcept = default;

    int GetListenerCount() const { return static_cast<int>(this->count()); }
};

using VessaVoidCallback = VessaEvent<>;

}  // namespace XQ

using VessaIntEvent = XQ::VessaEvent<int>;

namespace engine {

template <class... Args>
struct JsonTraits<XQ::VessaEvent<Args...>> : JsonTraits<EventList<Args...>> {};

}  // namespace engine
