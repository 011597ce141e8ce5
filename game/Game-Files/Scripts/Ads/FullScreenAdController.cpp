/*
 * Carries one advert of any full-screen kind from request to disposal. LoadAd sends a numbered
 * request, Answered accepts only the newest answer, and RegisterHandlers then passes the advert's
 * events to the virtual methods of its kind. Their default versions for close and failed open call
 * LoadAd again, which closes the cycle. Failed loads come back to LoadAd through a delayed call.
 */
#include "game/Game-Files/Scripts/Ads/FullScreenAdController.h"

#include <optional>

#include "engine/ads/AppOpenAd.h"
#include "engine/ads/InterstitialAd.h"
#include "engine/ads/RewardedAd.h"
#include "engine/ads/RewardedInterstitialAd.h"
#include "engine/core/Log.h"

namespace {

// Fills the first "{0}" and then the first "{1}"; 3 is the length of such a slot. "App open ad
// paid {0} {1}." with 1500 and USD becomes "App open ad paid 1500 USD." The text is taken by
// value, so the template stays as it was.
std::string Format2(std::string text, const std::string& a, const std::string& b) {
    auto put = [&text](const char* slot, const std::string& value) {
        if (auto at = text.find(slot); at != std::string::npos) text.replace(at, 3, value);
    };
    put("{0}", a);
    put("{1}", b);
    return text;
}

}  // namespace

template <class Ad>
void FullScreenAdController<Ad>::Log(const std::string& text) const {
    engine::Log::Info(text);
}

template <class Ad>
void FullScreenAdController<Ad>::LoadAd() {
    CancelInvoke("LoadAd");
    if (ad_) DestroyAd();
    Log(texts_.loading);
    // Tells answers apart when loads overlap: if load 2 starts before load 1 has answered, ticket_
    // is 2, and the answer carrying 1 is dropped in Answered.
    const uint64_t ticket = ++ticket_;
    engine::Ref<FullScreenAdController<Ad>> self(this);
    Ad::Load(AdUnitId(), engine::ads::AdRequest{},
             [self, ticket](std::shared_ptr<Ad> ad, std::optional<engine::ads::LoadAdError> error) {
                 FullScreenAdController<Ad>* c = self.get();
                 if (!c) {
                     // With the controller gone nobody else would own this advert, so it is
                     // destroyed here.
                     if (ad) ad->Destroy();
                     return;
                 }
                 const std::string text = error ? error->ToString() : std::string();
                 // The error travels as a pointer, with null meaning success. It points at the
                 // local text, which lives until Answered returns, so Answered must not keep it.
                 c->Answered(ticket, std::move(ad), error ? &text : nullptr);
             });
}

template <class Ad>
void FullScreenAdController<Ad>::Answered(uint64_t ticket, std::shared_ptr<Ad> ad, const std::string* error) {
    if (ticket != ticket_) {  // a later load replaced this one
        if (ad) ad->Destroy();
        return;
    }
    if (error) {
        engine::Log::Error(texts_.loadFailed + *error);
        IsLoaded = false;
        return RetryLater();
    }
    if (!ad) {
        engine::Log::Error(texts_.unexpectedLoad);
        IsLoaded = false;
        return RetryLater();
    }
    Log(texts_.loaded + ad->responseInfo().ToString());
    // Held before RegisterHandlers, which takes its weak pointer from ad_. AdLoaded comes last, so
    // a kind's override finds the advert held and the flag set.
    ad_ = std::move(ad);
    RegisterHandlers(*ad_);
    IsLoaded = true;
    AdLoaded();
}

template <class Ad>
void FullScreenAdController<Ad>::RetryLater() {
    // The name must stay "LoadAd": CancelInvoke in LoadAd and retryPending() find the waiting call
    // by it.
    Invoke("LoadAd", kRetryDelaySeconds, [this] { LoadAd(); });
}

template <class Ad>
void FullScreenAdController<Ad>::RegisterHandlers(Ad& ad) {
    engine::Ref<FullScreenAdController<Ad>> self(this);
    std::weak_ptr<engine::ads::FullScreenAd> which = ad_;
    // Acts only for the advert still held: one destroyed or replaced says nothing more.
    auto current = [self, which]() -> FullScreenAdController<Ad>* {
        FullScreenAdController<Ad>* c = self.get();
        auto held = which.lock();
        return c && held && c->ad_ == held ? c : nullptr;
    };
    // Refers to the kind's text table and not to a part of this component, so the log lines still
    // work for an advert that outlives its controller.
    const FullScreenAdTexts& t = texts_;
    ad.paid.Add([&t](engine::ads::AdValue v) {
        engine::Log::Info(Format2(t.paid, std::to_string(v.valueMicros), v.currencyCode));
    });
    ad.impressionRecorded.Add([&t] { engine::Log::Info(t.impression); });
    ad.clicked.Add([&t] { engine::Log::Info(t.clicked); });
    ad.fullScreenContentOpened.Add([&t, current] {
        engine::Log::Info(t.opened);
        if (auto* c = current()) c->AdOpened();
    });
    ad.fullScreenContentClosed.Add([&t, current] {
        engine::Log::Info(t.closed);
        if (auto* c = current()) c->AdClosed();
    });
    ad.fullScreenContentFailed.Add([&t, current](engine::ads::AdError e) {
        // Adding to a null text would be undefined, so kinds without this line skip the log but
        // still get the AdFailedToOpen call.
        if (t.failedToOpen) engine::Log::Error(t.failedToOpen + e.ToString());
        if (auto* c = current()) c->AdFailedToOpen();
    });
}

template <class Ad>
void FullScreenAdController<Ad>::DestroyAd() {
    if (!ad_) return;
    Log(texts_.destroying);
    ad_->Destroy();
    ad_.reset();
    IsLoaded = false;
}

template <class Ad>
void FullScreenAdController<Ad>::LogResponseInfo() const {
    if (ad_) Log(ad_->responseInfo().ToString());
}

template <class Ad>
void FullScreenAdController<Ad>::RefuseShow() {
    engine::Log::Error(texts_.notReady);
    IsLoaded = false;
}

template <class Ad>
void FullScreenAdController<Ad>::OnDestroy() {
    ++ticket_;  // a load still running is dropped when it answers
    if (ad_) {
        ad_->Destroy();
        ad_.reset();
    }
}

// The template bodies are visible only in this source file, so a new advert kind needs its own
// line here or it will not link.
template class FullScreenAdController<engine::ads::AppOpenAd>;
template class FullScreenAdController<engine::ads::InterstitialAd>;
template class FullScreenAdController<engine::ads::RewardedAd>;
template class FullScreenAdController<engine::ads::RewardedInterstitialAd>;
