/*
 * Runs a banner's life from creation through loading and display to destruction. A load waits in
 * the runtime's work queue, then either reports an error or marks the banner loaded and records an
 * impression if it is visible. Events go through Emit, which checks again at delivery that the
 * banner is still alive. Placement is worked out from the current screen on each request, so
 * nothing has to be updated when the screen changes.
 */
#include "engine/ads/BannerView.h"

#include "engine/ads/AdsRuntime.h"
#include "engine/ads/AdsSettings.h"
#include "engine/core/Log.h"
#include "engine/render/Screen.h"

namespace engine::ads {

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position, int xDp, int yDp)
    : adUnitId_(std::move(adUnitId)),
      size_(size),
      position_(position),
      xDp_(xDp),
      yDp_(yDp),
      generation_(AdsRuntime::Get().generation()) {}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
    if (position == AdPosition::Custom) position = AdPosition::Top;  // a custom place needs coordinates
    auto b = std::make_shared<BannerView>(std::move(adUnitId), size, position, 0, 0);
    // The runtime's list holds weak pointers, so the caller has to keep the returned pointer for
    // the banner to live on.
    AdsRuntime::Get().AddBanner(b);
    return b;
}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, int xDp, int yDp) {
    auto b = std::make_shared<BannerView>(std::move(adUnitId), size, AdPosition::Custom, xDp, yDp);
    AdsRuntime::Get().AddBanner(b);
    return b;
}

// A banner made before an engine reset carries an older generation and counts as destroyed,
// although its own flag was never set.
bool BannerView::destroyed() const {
    return destroyed_ || generation_ != AdsRuntime::Get().generation();
}

bool BannerView::onScreen() const {
    return loaded_ && !hidden_ && !destroyed();
}

void BannerView::Emit(std::function<void(BannerView&)> event) {
    // The strong pointer keeps the banner alive until the event is delivered, even if the caller
    // lets go of it meanwhile.
    std::shared_ptr<BannerView> self = shared_from_this();
    AdsRuntime::Get().Raise([self, event = std::move(event)] {
        if (!self->destroyed()) event(*self);
    });
}

void BannerView::LoadAd(const AdRequest& /*request*/) {
    if (destroyed()) {
        Log::Warning("[Ads] LoadAd called on a destroyed banner.");
        return;
    }
    // Identifies the newest load. If LoadAd is called twice, the loads get tickets 1 and 2; when
    // the first one answers, loadTicket_ is already 2, so that answer is dropped and only the
    // second counts.
    uint64_t ticket = ++loadTicket_;
    // Weak, so that a waiting load does not keep alive a banner its owner has dropped.
    std::weak_ptr<BannerView> weak = weak_from_this();
    AdsRuntime::Get().After(AdsSettings::Current().banner.loadLatency, [weak, ticket] {
        auto self = weak.lock();
        if (!self || self->destroyed() || self->loadTicket_ != ticket) return;
        AdsRuntime& rt = AdsRuntime::Get();
        bool null = false;
        auto error = rt.DecideLoad(AdFormat::Banner, self->adUnitId_, null);
        if (!error && null) {
            // A banner has no way to answer "nothing": it reports an internal error.
            LoadAdError e;
            e.code = AdErrorCode::InternalError;
            e.message = "The banner load answered with no advert.";
            error = e;
        }
        // A failed load leaves loaded_ and response_ alone, so an advert from an earlier load
        // stays on screen.
        if (error) {
            Log::Info("[Ads] Banner load failed: " + error->message);
            LoadAdError e = *error;
            self->Emit([e](BannerView& b) { b.adLoadFailed.Invoke(e); });
            return;
        }
        self->loaded_ = true;
        // Each newly loaded advert earns its own impression, even in a banner that has already
        // counted one.
        self->impressionDone_ = false;
        self->response_ = rt.NewResponse(self->adUnitId_);
        Log::Info("[Ads] Banner loaded for " + self->adUnitId_ + ".");
        // Raised after the fields are set, so handlers find the banner loaded, and before the
        // impression events.
        self->Emit([](BannerView& b) { b.adLoaded.Invoke(); });
        self->RecordImpressionIfShown();
    });
}

// Called both when a load succeeds and from Show(), since either can be the step that makes the
// advert visible. A banner hidden while it loads therefore records its impression at the later
// Show().
void BannerView::RecordImpressionIfShown() {
    if (!onScreen() || impressionDone_) return;
    // Set before the events go out: a handler that calls Show() would otherwise record the same
    // impression again.
    impressionDone_ = true;
    const AdKindSettings& k = AdsSettings::Current().banner;
    AdValue value;
    value.valueMicros = k.paidValueMicros;
    value.currencyCode = k.currencyCode;
    Emit([](BannerView& b) { b.impressionRecorded.Invoke(); });
    Emit([value](BannerView& b) { b.paid.Invoke(value); });
}

void BannerView::Show() {
    if (destroyed()) return;
    hidden_ = false;
    RecordImpressionIfShown();
}

void BannerView::Hide() {
    if (destroyed()) return;
    // impressionDone_ is kept, so hiding and showing the same advert does not count or pay twice.
    hidden_ = true;
}

void BannerView::Destroy() {
    // Events already raised but not yet delivered are dropped too, because Emit tests this flag at
    // delivery.
    destroyed_ = true;
    loaded_ = false;
}

void BannerView::SetPosition(AdPosition position) {
    // Ignored because this overload brings no coordinates; the other one sets a custom place.
    if (position == AdPosition::Custom) return;
    position_ = position;
}

void BannerView::SetPosition(int xDp, int yDp) {
    position_ = AdPosition::Custom;
    xDp_ = xDp;
    yDp_ = yDp;
}

float BannerView::widthInPixels() const {
    return static_cast<float>(size_.widthDp()) * Screen::density();
}

float BannerView::heightInPixels() const {
    return static_cast<float>(size_.heightDp()) * Screen::density();
}

Rect BannerView::pixelRect() const {
    float w = widthInPixels(), h = heightInPixels();
    float d = Screen::density();
    // Custom places count y down from the top, while Rect has its origin at the bottom left. With
    // density 2, a screen 1000 pixels high, yDp 10 and a strip 100 pixels high, the bottom edge is
    // at 1000 - 20 - 100 = 880.
    if (position_ == AdPosition::Custom)
        return Rect(xDp_ * d, static_cast<float>(Screen::height()) - yDp_ * d - h, w, h);
    // Anchors keep to the safe area, unlike custom places, which use the full screen. For a safe
    // area starting at x 0 and 1080 wide, a 640-pixel strip is centred at (1080 - 640) / 2 = 220.
    Rect safe = Screen::safeArea();
    float left = safe.x, centreX = safe.x + (safe.width - w) * 0.5f, right = safe.xMax() - w;
    float top = safe.yMax() - h, bottom = safe.y, centreY = safe.y + (safe.height - h) * 0.5f;
    switch (position_) {
        case AdPosition::Top:
            return Rect(centreX, top, w, h);
        case AdPosition::Bottom:
            return Rect(centreX, bottom, w, h);
        case AdPosition::TopLeft:
            return Rect(left, top, w, h);
        case AdPosition::TopRight:
            return Rect(right, top, w, h);
        case AdPosition::BottomLeft:
            return Rect(left, bottom, w, h);
        case AdPosition::BottomRight:
            return Rect(right, bottom, w, h);
        case AdPosition::Center:
        // Custom has already returned above; it is listed so that the switch names each position.
        case AdPosition::Custom:
            break;
    }
    return Rect(centreX, centreY, w, h);
}

void BannerView::Clicked() {
    if (!onScreen()) return;
    // The house banner has no landing page: it opens and closes at once.
    Emit([](BannerView& b) { b.clicked.Invoke(); });
    // Each event is checked separately, so a clicked handler that destroys the banner stops the
    // two that follow.
    Emit([](BannerView& b) { b.fullScreenContentOpened.Invoke(); });
    Emit([](BannerView& b) { b.fullScreenContentClosed.Invoke(); });
}

}  // namespace engine::ads
