/*
 * Holds the one copy of the advert settings that the SDK reads, filled on demand. The first read
 * or edit parses the JSON file into a slot, and later calls return that same object until it is
 * replaced or an engine reset empties the slot. Reading goes through the editing path, so a change
 * made there shows at the next read.
 */
#include "engine/ads/AdsSettings.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"

namespace engine::ads {
namespace {

constexpr const char* kSettingsFile = "ads/AdsSettings.json";

std::optional<AdsSettings>& Slot() {
    static std::optional<AdsSettings> s;
    // The static initialiser registers the hook once. The hook only empties the slot, so the file
    // is read again at the next use, not during the reset.
    static bool hooked = [] {
        PlayerLoop::AddResetHook([] { Slot().reset(); });
        return true;
    }();
    (void)hooked;
    return s;
}

AdsSettings ReadFile() {
    AdsSettings s;
    auto text = Resources::ReadText(kSettingsFile);
    if (!text) {
        Log::Warning(std::string("[Ads] No ") + kSettingsFile + ": using the built-in advert settings.");
        return s;
    }
    // Parsed into a second object, so whatever a failed parse has already written is discarded
    // with it.
    AdsSettings parsed;
    if (!ParseJson(*text, parsed, kSettingsFile)) {
        Log::Warning(std::string("[Ads] ") + kSettingsFile +
                     " is malformed: using the built-in advert settings.");
        return s;
    }
    return parsed;
}

}  // namespace

AdKindSettings& AdsSettings::kind(AdFormat format) {
    switch (format) {
        case AdFormat::AppOpen:
            return appOpen;
        case AdFormat::Interstitial:
            return interstitial;
        case AdFormat::Rewarded:
            return rewarded;
        case AdFormat::RewardedInterstitial:
            return rewardedInterstitial;
        case AdFormat::Banner:
            break;
    }
    // Shared by Banner and by any value outside the enum, so a valid reference is returned in
    // either case.
    return banner;
}

const AdKindSettings& AdsSettings::kind(AdFormat format) const {
    return const_cast<AdsSettings*>(this)->kind(format);
}

const AdsSettings& AdsSettings::Current() {
    return Edit();
}

// The reference points into the slot: do not keep it across an engine reset, which destroys the
// object.
AdsSettings& AdsSettings::Edit() {
    auto& slot = Slot();
    if (!slot) slot = ReadFile();
    return *slot;
}

void AdsSettings::Set(const AdsSettings& settings) {
    Slot() = settings;
}

void AdsSettings::Reload() {
    Slot() = ReadFile();
}

}  // namespace engine::ads
