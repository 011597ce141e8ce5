#pragma once
// What the four full-screen advert controllers share: one loaded advert of their kind, loaded
// again after it closed or failed to open, and retried every 5 s while loads fail. Each kind
// has its own log texts and its own show rules. The advertising SDK raises every event on the
// main thread (the start-up component asks it to), so all of this runs there.
#include <memory>
#include <string>

#include "engine/ads/AdTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

struct FullScreenAdTexts {
    const char* loading;
    const char* destroying;
    const char* loaded;
    const char* loadFailed;
    const char* unexpectedLoad;
    const char* paid;  // with "{0} {1}" for the value and the currency
    const char* impression;
    const char* clicked;
    const char* opened;
    const char* closed;
    const char* failedToOpen;  // null: the kind logs no line
    const char* notReady;
};

template <class Ad>
class FullScreenAdController : public engine::Component {
public:
    static constexpr float kRetryDelaySeconds = 5.0f;

    std::string AdUnitIdAndroid;
    std::string AdUnitIdIos;
    // True while a loaded advert is held (a status flag; nothing else reads it).
    bool IsLoaded = false;
    ENGINE_FIELDS(AdUnitIdAndroid, AdUnitIdIos)

    // Drops a held advert, then asks for a new one.
    void LoadAd();
    void DestroyAd();
    void LogResponseInfo() const;
    // The iPhone id on iPhone, the Android id elsewhere.
    const std::string& AdUnitId() const { return AdUnitIdAndroid; }
    const std::shared_ptr<Ad>& heldAd() const { return ad_; }
    bool retryPending() const { return IsInvoking("LoadAd"); }

    void OnDestroy() override;

protected:
    explicit FullScreenAdController(const FullScreenAdTexts& texts) : texts_(texts) {}

    bool Showable() const { return ad_ && ad_->CanShowAd(); }
    // The "not ready" error of a refused show.
    void RefuseShow();
    void Log(const std::string& text) const;

    // Per kind: after a load, on open, on close and on a failed open.
    virtual void AdLoaded() {}
    virtual void AdOpened() {}
    virtual void AdClosed() {
        IsLoaded = false;
        LoadAd();
    }
    virtual void AdFailedToOpen() {
        IsLoaded = false;
        LoadAd();
    }

    std::shared_ptr<Ad> ad_;

private:
    void Answered(uint64_t ticket, std::shared_ptr<Ad> ad, const std::string* error);
    void RegisterHandlers(Ad& ad);
    void RetryLater();

    const FullScreenAdTexts& texts_;
    uint64_t ticket_ = 0;
};
