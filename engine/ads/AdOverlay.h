#pragma once
// What the advertising SDK puts on screen, as data: the house full-screen card (countdown and
// close button), the banner strips and the consent dialogs, all marked as test adverts. The
// SDK's step reads taps from engine input and routes them here; the drawer (AdOverlayRenderer)
// draws these views, and tests drive them through Tap or the Press calls.
// Rectangles are in screen pixels, origin bottom-left (as input and the UI drawer use).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdTypes.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine::ads {

class FullScreenAd;

struct OverlayButton {
    std::string id;
    std::string text;
    Rect rect;
    bool enabled = true;
};

struct FullScreenCardView {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string badge;  // "Test Ad"
    std::string title;
    std::string message;  // the countdown line, or "Reward earned"
    int countdown = 0;    // whole seconds left; 0 once the advert has run to its end
    bool grantsReward = false;
    bool rewardEarned = false;
    Rect screenRect;  // the whole screen, dimmed
    Rect cardRect;    // the card inside the safe area; a tap here is a click on the advert
    OverlayButton closeButton;
};

struct BannerStripView {
    std::string adUnitId;
    std::string badge;
    std::string text;
    Rect rect;
};

enum class DialogKind { Consent, PrivacyOptions };

struct DialogView {
    DialogKind kind = DialogKind::Consent;
    std::string title;
    std::string message;
    Rect screenRect;
    Rect rect;
    std::vector<OverlayButton> buttons;  // ids "consent" and "decline"
};

class AdOverlay {
public:
    static std::optional<FullScreenCardView> fullScreen();
    // Banners on screen, oldest first (drawn in this order; the last is on top).
    static std::vector<BannerStripView> banners();
    static std::optional<DialogView> dialog();

    // A tap at `screenPx`: the dialog first, then the full-screen card, then the banners.
    // True when an overlay took it.
    static bool Tap(Vector2 screenPx);
    // True when a tap at `screenPx` would go to an overlay (the UI toolkit skips such taps).
    static bool Covers(Vector2 screenPx);
    // The close button of the full-screen card; false while it is not enabled.
    static bool PressClose();
    static bool PressDialogButton(std::string_view id);

    static bool fullScreenShowing();
    static bool dialogShowing();

    // For the SDK.
    static void PresentFullScreen(std::shared_ptr<FullScreenAd> ad);
    static void DismissFullScreen(const FullScreenAd* ad);
    // False when a dialog is already up. `answered(personalised)` runs on the user's choice.
    static bool PresentDialog(DialogKind kind, std::function<void(bool personalised)> answered);
    // Countdown, taps and automatic dismissal; run by the SDK's step each frame.
    static void Step();
    static void Reset();

private:
    static void CloseCard();
    static void Answer(bool personalised);
};

}  // namespace engine::ads
