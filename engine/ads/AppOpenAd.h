#pragma once
// An app-open advert: shown when the app comes to the foreground.
//
//   engine::ads::AppOpenAd::Load(unitId, {}, [](std::shared_ptr<engine::ads::AppOpenAd> ad,
//                                           std::optional<engine::ads::LoadAdError> error) { ... });
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/FullScreenAd.h"

namespace engine::ads {

class AppOpenAd : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<LoadAdError>)>;

    // Answers after the kind's load latency with an advert, or an error (or, when the settings
    // ask for it, with neither).
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback onLoaded);

    void Show();

    // Made by Load.
    AppOpenAd(std::string adUnitId, ResponseInfo response);
};

}  // namespace engine::ads
