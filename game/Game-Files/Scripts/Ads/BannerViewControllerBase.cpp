/*
 * Runs the life of one banner view: it waits for the SDK, creates the view through the subclass's
 * MakeView, loads it and retries after failures. Start leads to LoadAd, which creates the view
 * only when none is held, so retries reuse the same view and its handlers. Load handlers act only
 * while their view is still the held one. Until the first load there is no view, and showing or
 * hiding does nothing.
 */
#include "game/Game-Files/Scripts/Ads/BannerViewControllerBase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Game-Files/Scripts/Ads/GoogleMobileAdsController.h"

void BannerViewControllerBase::Start() {
    if (GoogleMobileAdsController::IsInitialized())
        LoadAd();
    else
        StartCoroutine(LoadWhenInitialized());
}

engine::Coroutine BannerViewControllerBase::LoadWhenInitialized() {
    co_await engine::WaitUntil{[] { return GoogleMobileAdsController::IsInitialized(); }};
    LoadAd();
}

void BannerViewControllerBase::LoadAd() {
    // Drops a retry that is still waiting, so a direct call does not lead to a second request a
    // few seconds later.
    CancelInvoke("LoadAd");
    if (!bannerView_) CreateBannerView();
    engine::Log::Info("Loading banner ad.");
    bannerView_->LoadAd(engine::ads::AdRequest{});
}

void BannerViewControllerBase::CreateBannerView() {
    engine::Log::Info("Creating banner view.");
    if (bannerView_) DestroyAd();
    // The member must be set before RegisterHandlers runs, because the handlers take their weak
    // pointer from it.
    bannerView_ = MakeView();
    RegisterHandlers(*bannerView_);
    engine::Log::Info("Banner view created.");
}

void BannerViewControllerBase::RegisterHandlers(engine::ads::BannerView& view) {
    engine::Ref<BannerViewControllerBase> self(this);
    // Weak, because the view owns these handlers: a shared pointer inside them would make the view
    // keep itself alive.
    std::weak_ptr<engine::ads::BannerView> which = bannerView_;
    // Gives the controller only if it still exists and still holds the view that raised the event.
    // After DestroyAd a late event gets null.
    auto current = [self, which]() -> BannerViewControllerBase* {
        BannerViewControllerBase* c = self.get();
        auto held = which.lock();
        return c && held && c->bannerView_ == held ? c : nullptr;
    };
    view.adLoaded.Add([current] {
        BannerViewControllerBase* c = current();
        if (!c) return;
        const auto& info = c->bannerView_->responseInfo();
        engine::Log::Info("Banner view loaded an ad with response : " + (info ? info->ToString() : std::string()));
        c->IsLoaded = true;
        // A Hide call made before the load finished may not be the last word, so the object's
        // state is checked again once the advert is there.
        if (!c->gameObject()->activeInHierarchy()) c->Hide();
    });
    view.adLoadFailed.Add([current](engine::ads::LoadAdError error) {
        engine::Log::Error("Banner view failed to load an ad with error : " + error.ToString());
        // A failure of a view no longer held is logged but plans no retry.
        if (BannerViewControllerBase* c = current()) c->Invoke("LoadAd", kRetryDelaySeconds, [c] { c->LoadAd(); });
    });
    view.paid.Add([](engine::ads::AdValue v) {
        engine::Log::Info("Banner view paid " + std::to_string(v.valueMicros) + " " + v.currencyCode + ".");
    });
    view.impressionRecorded.Add([] { engine::Log::Info("Banner view recorded an impression."); });
    view.clicked.Add([] { engine::Log::Info("Banner view was clicked."); });
    view.fullScreenContentOpened.Add([] { engine::Log::Info("Banner view full screen content opened."); });
    view.fullScreenContentClosed.Add([] { engine::Log::Info("Banner view full screen content closed."); });
}

void BannerViewControllerBase::Show() {
    // Counted here and not in ShowView, so that OnEnable, which calls ShowView directly, does not
    // add to the screens' requests.
    ++ShowRequests;
    ShowView();
}

void BannerViewControllerBase::ShowView() {
    if (!bannerView_) return;
    engine::Log::Info("Showing banner view.");
    bannerView_->Show();
}

void BannerViewControllerBase::Hide() {
    if (!bannerView_) return;
    engine::Log::Info("Hiding banner view.");
    bannerView_->Hide();
}

void BannerViewControllerBase::DestroyAd() {
    if (!bannerView_) return;
    engine::Log::Info("Destroying banner view.");
    bannerView_->Destroy();
    // Letting go of the view makes the next LoadAd build a new one and register its handlers
    // afresh.
    bannerView_.reset();
    IsLoaded = false;
}

void BannerViewControllerBase::LogResponseInfo() const {
    if (bannerView_ && bannerView_->responseInfo()) engine::Log::Info(bannerView_->responseInfo()->ToString());
}

void BannerViewControllerBase::OnDestroy() {
    // A banner whose controller is gone would stay on screen with no one to hide it.
    if (bannerView_) {
        bannerView_->Destroy();
        bannerView_.reset();
    }
}
