/*
 * Holds at most one full-screen card and one dialog in a shared state, turns them and the live
 * banners into view data, and routes taps to them. The Present calls fill the state; Step then
 * advances the countdown, handles taps and applies automatic dismissal, in that order. Tap works
 * on the same views that are drawn, so the hit areas match the picture. CloseCard and Answer clear
 * the state before they call out, so a callback can present the next card or dialog.
 */
#include "engine/ads/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/ads/BannerView.h"
#include "engine/ads/ConsentInformation.h"
#include "engine/ads/FullScreenAd.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"

namespace engine::ads {
namespace {

// The shared pointer keeps the advert alive while its card is up. `ended` is set once by Step and
// stays set, and `shownAt` is on the AdsRuntime::now() clock.
struct Card {
    std::shared_ptr<FullScreenAd> ad;
    double shownAt = 0.0;
    bool ended = false;
};

struct Dialog {
    DialogKind kind = DialogKind::Consent;
    std::function<void(bool)> answered;
    double shownAt = 0.0;
};

struct State {
    std::optional<Card> card;
    std::optional<Dialog> dialog;
};

State& S() {
    static State s;
    return s;
}

// Dp to pixels: at density 2, 48 dp is 96 px.
float Dp(float v) {
    return v * Screen::density();
}

Rect ScreenRect() {
    return Rect(0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// Takes `by` off each side. A rectangle narrower than twice `by` ends with width 0, not a negative
// one; the same goes for height.
Rect Inset(Rect r, float by) {
    return Rect(r.x + by, r.y + by, std::max(0.0f, r.width - 2 * by), std::max(0.0f, r.height - 2 * by));
}

double Elapsed(const Card& c) {
    return AdsRuntime::now() - c.shownAt;
}

// The button opens at the earlier of the two times: with closeableAfter 5 and duration 30 it opens
// at 5 s, with 30 and 5 also at 5 s.
bool CloseEnabled(const Card& c) {
    const AdKindSettings& k = AdsSettings::Current().kind(c.ad->format());
    double t = Elapsed(c);
    return c.ended || t >= k.closeableAfter || t >= k.duration;
}

}  // namespace

// Needs a card to be up. The advert is moved out and the card cleared before Closed() runs; in the
// other order, a card presented from inside Closed() would be wiped.
void AdOverlay::CloseCard() {
    auto ad = std::move(S().card->ad);
    S().card.reset();
    ad->Closed();
}

// Needs a dialog to be up. As in CloseCard, the state is cleared first, so the callback may open
// another dialog without PresentDialog refusing it.
void AdOverlay::Answer(bool personalised) {
    auto answered = std::move(S().dialog->answered);
    S().dialog.reset();
    if (answered) answered(personalised);
}

std::optional<FullScreenCardView> AdOverlay::fullScreen() {
    const auto& card = S().card;
    if (!card) return std::nullopt;
    const AdsSettings& settings = AdsSettings::Current();
    const AdKindSettings& k = settings.kind(card->ad->format());
    FullScreenCardView v;
    v.format = card->ad->format();
    v.adUnitId = card->ad->adUnitId();
    v.badge = settings.badge;
    v.title = k.title;
    double left = card->ended ? 0.0 : std::max(0.0, k.duration - Elapsed(*card));
    // Rounded up, so 4.2 s left reads as 5 and 0 appears only when the time has run out.
    v.countdown = static_cast<int>(std::ceil(left));
    v.grantsReward = card->ad->grantsReward();
    // Follows the flag that Step sets, not the clock.
    v.rewardEarned = v.grantsReward && card->ended;
    // An advert without a reward has an empty message once its countdown reaches 0.
    if (v.grantsReward)
        v.message = v.countdown > 0 ? "Reward in " + std::to_string(v.countdown) + " s" : "Reward earned";
    else if (v.countdown > 0)
        v.message = std::to_string(v.countdown) + " s";
    v.screenRect = ScreenRect();
    v.cardRect = Inset(Screen::safeArea(), Dp(16));
    float size = Dp(48), margin = Dp(8);
    v.closeButton.id = "close";
    v.closeButton.text = "X";
    // With y pointing up, yMax is the top edge, so this is the card's top right corner.
    v.closeButton.rect =
        Rect(v.cardRect.xMax() - margin - size, v.cardRect.yMax() - margin - size, size, size);
    v.closeButton.enabled = CloseEnabled(*card);
    return v;
}

std::vector<BannerStripView> AdOverlay::banners() {
    std::vector<BannerStripView> out;
    const std::string& badge = AdsSettings::Current().badge;
    for (auto& b : AdsRuntime::Get().banners()) {
        if (!b->onScreen()) continue;
        BannerStripView v;
        v.adUnitId = b->adUnitId();
        v.badge = badge;
        v.text = AdsSettings::Current().banner.title;
        v.rect = b->pixelRect();
        out.push_back(std::move(v));
    }
    return out;
}

std::optional<DialogView> AdOverlay::dialog() {
    const auto& d = S().dialog;
    if (!d) return std::nullopt;
    DialogView v;
    v.kind = d->kind;
    if (d->kind == DialogKind::Consent) {
        v.title = "Your privacy (test form)";
        v.message = "This app shows test adverts. May they be personalised for you?";
    } else {
        v.title = "Privacy options (test form)";
        v.message = std::string("You chose ") +
                    (ConsentInformation::personalisedAds() ? "personalised" : "limited") +
                    " adverts. You may change your choice.";
    }
    v.screenRect = ScreenRect();
    Rect safe = Screen::safeArea();
    // At most 360 by 220 dp, and at least 32 dp smaller than the safe area in each direction: a
    // 320 dp wide area gives a 288 dp dialog.
    float w = std::min(safe.width - Dp(32), Dp(360)), h = std::min(safe.height - Dp(32), Dp(220));
    v.rect = Rect(safe.x + (safe.width - w) * 0.5f, safe.y + (safe.height - h) * 0.5f, w, h);
    // Three margins (left, between, right) leave two equal buttons: a 360 dp dialog gives (360 -
    // 48) / 2 = 156 dp each.
    float margin = Dp(16), bh = Dp(48), bw = (w - 3 * margin) * 0.5f;
    // The ids must match the ones PressDialogButton compares.
    v.buttons.push_back(
        {"decline", "Do not consent", Rect(v.rect.x + margin, v.rect.y + margin, bw, bh), true});
    v.buttons.push_back(
        {"consent", "Consent", Rect(v.rect.x + 2 * margin + bw, v.rect.y + margin, bw, bh), true});
    return v;
}

bool AdOverlay::Tap(Vector2 p) {
    if (auto d = dialog()) {
        for (const OverlayButton& b : d->buttons)
            if (b.enabled && b.rect.Contains(p)) return PressDialogButton(b.id);
        return true;  // modal: the game underneath does not see it
    }
    if (auto card = fullScreen()) {
        // Tested before the card because the button lies on it. PressClose's result is ignored: a
        // tap on a button that is not yet enabled is swallowed and does not count as a click on
        // the advert.
        if (card->closeButton.rect.Contains(p)) {
            PressClose();
            return true;
        }
        if (card->cardRect.Contains(p)) S().card->ad->BodyClicked();
        return true;
    }
    // This list owns its banners, so one released by its own click handler stays alive until the
    // call is over.
    auto live = AdsRuntime::Get().banners();
    // Runs backwards because the last banner is drawn on top and must win where two overlap.
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
        if ((*it)->onScreen() && (*it)->pixelRect().Contains(p)) {
            (*it)->Clicked();
            return true;
        }
    }
    return false;
}

// Must agree with Tap: a dialog or card takes the whole screen, a banner just its own rectangle.
bool AdOverlay::Covers(Vector2 p) {
    if (S().dialog || S().card) return true;
    for (auto& b : AdsRuntime::Get().banners())
        if (b->onScreen() && b->pixelRect().Contains(p)) return true;
    return false;
}

bool AdOverlay::PressClose() {
    auto& card = S().card;
    if (!card || !CloseEnabled(*card)) return false;
    CloseCard();
    return true;
}

// An unknown id returns false and leaves the dialog up.
bool AdOverlay::PressDialogButton(std::string_view id) {
    if (!S().dialog) return false;
    if (id == "consent")
        Answer(true);
    else if (id == "decline")
        Answer(false);
    else
        return false;
    return true;
}

bool AdOverlay::fullScreenShowing() {
    return S().card.has_value();
}

bool AdOverlay::dialogShowing() {
    return S().dialog.has_value();
}

void AdOverlay::PresentFullScreen(std::shared_ptr<FullScreenAd> ad) {
    AdsRuntime::Get();  // the countdown runs in the SDK's step
    S().card = Card{std::move(ad), AdsRuntime::now(), false};
}

// Compares the advert first, so dismissing one advert cannot take down another's card. Closed() is
// not called on this path.
void AdOverlay::DismissFullScreen(const FullScreenAd* ad) {
    if (S().card && S().card->ad.get() == ad) S().card.reset();
}

// When refused, `answered` is dropped without being called and the dialog already up keeps its own
// callback.
bool AdOverlay::PresentDialog(DialogKind kind, std::function<void(bool)> answered) {
    if (S().dialog) return false;
    AdsRuntime::Get();
    S().dialog = Dialog{kind, std::move(answered), AdsRuntime::now()};
    return true;
}

void AdOverlay::Step() {
    const AdsSettings& settings = AdsSettings::Current();
    double now = AdsRuntime::now();
    if (auto& card = S().card) {
        const AdKindSettings& k = settings.kind(card->ad->format());
        if (!card->ended && Elapsed(*card) >= k.duration) {
            // Set before the call and checked above, so CountdownEnded runs once for a card.
            card->ended = true;
            card->ad->CountdownEnded();
        }
    }
    // Taps: fingers, or the mouse where there are none.
    if (Input::touchCount() > 0) {
        // Only the Began phase counts, so a finger held down taps once.
        for (const Touch& t : Input::touches())
            if (t.phase == TouchPhase::Began) Tap(t.position);
    } else if (Input::GetMouseButtonDown(0)) {
        Vector3 m = Input::mousePosition();
        Tap(Vector2(m.x, m.y));
    }
    // A negative setting turns automatic dismissal off; 0 dismisses at the first step that allows
    // it.
    if (settings.autoDismissSeconds >= 0.0f) {
        // The automatic answer is consent, as if the user had pressed that button.
        if (auto& d = S().dialog; d && now - d->shownAt >= settings.autoDismissSeconds) Answer(true);
        // Looked up again because the taps or the answer above may have closed or replaced the
        // card.
        if (auto& card = S().card) {
            const AdKindSettings& k = settings.kind(card->ad->format());
            // Waits for the later of the two times, unlike the close button: duration 5,
            // closeableAfter 8 and a delay of 2 close the card at 10 s.
            double end = std::max(k.duration, k.closeableAfter);
            if (card->ended && Elapsed(*card) >= end + settings.autoDismissSeconds) CloseCard();
        }
    }
}

// Drops the card and dialog without calling Closed() or the dialog's callback.
void AdOverlay::Reset() {
    S() = State{};
}

}  // namespace engine::ads
