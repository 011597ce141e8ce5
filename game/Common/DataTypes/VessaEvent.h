#pragma once
// Event lists that components expose as fields so that other code (and scene files) can hook
// into them: `XQ::VessaVoidCallback` (no argument) and `VessaIntEvent` (one int).
// Listeners are added at run time; raising the list calls all of them in the order added.
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"

namespace XQ {

template <class... Args>
class VessaEvent : public engine::Event<Args...> {
public:
    using Base = engine::Event<Args...>;
    using Base::Base;
    using typename Base::Handler;
    VessaEvent() = default;

    engine::EventToken AddListener(Handler handler) { return this->Add(std::move(handler)); }
    bool RemoveListener(engine::EventToken token) { return this->Remove(token); }
    void RemoveAllListeners() { this->Clear(); }
    int GetListenerCount() const { return static_cast<int>(this->count()); }
};

using VessaVoidCallback = VessaEvent<>;

}  // namespace XQ

using VessaIntEvent = XQ::VessaEvent<int>;

namespace engine {

// As a serialised field the list is written empty: run-time listeners are code, not data.
// Scene files cannot name listeners by method yet, so a listed one is reported and skipped.
template <class... Args>
struct JsonTraits<XQ::VessaEvent<Args...>> {
    static Json Write(const XQ::VessaEvent<Args...>&, WriteContext*) { return Json::array(); }
    static void Read(const Json& j, XQ::VessaEvent<Args...>&, ReadContext& ctx) {
        if (j.is_array() && !j.empty()) ctx.Warn("scene-wired listeners are not supported; skipped");
    }
};

}  // namespace engine
