#include "game/Social/DataModels/LocationInfo.h"

#include "engine/core/PlayerLoop.h"

namespace XQ::Social::DataModels {

namespace {
LocationInfo::Source& CurrentSource() {
    static LocationInfo::Source source;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { source = nullptr; });
        return true;
    }();
    (void)hooked;
    return source;
}
}  // namespace

XQ::AsyncTask<LocationInfo> LocationInfo::FetchAsync(bool fallbackToLocalCulture) {
    if (auto& source = CurrentSource()) return source(fallbackToLocalCulture);
    auto task = XQ::AsyncTask<LocationInfo>::Pending();
    task.SetError("no location provider");
    return task;
}

void LocationInfo::SetSource(Source source) { CurrentSource() = std::move(source); }
void LocationInfo::ResetStatics() { CurrentSource() = nullptr; }

}  // namespace XQ::Social::DataModels
