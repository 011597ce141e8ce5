/*
 * Chooses who answers a location look-up: the source set for this run if there is one, else
 * UserLocationProvider.
 */
#include "game/Social/DataModels/LocationInfo.h"

#include "game/Common/Util/PerRun.h"
#include "game/Social/UserLocationProvider.h"

namespace XQ::Social::DataModels {

namespace {
LocationInfo::Source& CurrentSource() {
    static XQ::Common::PerRun<LocationInfo::Source> source;
    return source.get();
}
}  // namespace

XQ::AsyncTask<LocationInfo> LocationInfo::FetchAsync(bool fallbackToLocalCulture) {
    // An empty std::function tests false, so SetSource(nullptr) and ResetStatics both lead back to
    // the provider.
    if (auto& source = CurrentSource()) return source(fallbackToLocalCulture);
    return XQ::Social::UserLocationProvider::GetUserLocationInfo(fallbackToLocalCulture);
}

void LocationInfo::SetSource(Source source) {
    CurrentSource() = std::move(source);
}
void LocationInfo::ResetStatics() {
    CurrentSource() = nullptr;
}

}  // namespace XQ::Social::DataModels
