#pragma once
// A resource asset loaded by fixed name on first use and kept for the run. While it is missing
// every read tries the load again and logs the given error; a setter replaces it (tests, tools).
// The frame loop's reset forgets it.
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"

namespace XQ::Common {

template <class T>
class CachedAsset {
public:
    CachedAsset(std::string resourceName, std::string missingError)
        : name_(std::move(resourceName)), error_(std::move(missingError)) {
        engine::PlayerLoop::AddResetHook([this] { asset_.reset(); });
    }
    CachedAsset(const CachedAsset&) = delete;
    CachedAsset& operator=(const CachedAsset&) = delete;

    T* Get() {
        if (!asset_) {
            asset_ = engine::Resources::Load<T>(name_);
            if (!asset_) engine::Log::Error(error_);
        }
        return asset_.get();
    }
    void Set(std::shared_ptr<T> asset) { asset_ = std::move(asset); }
    void Reset() { asset_.reset(); }

private:
    std::string name_;
    std::string error_;
    std::shared_ptr<T> asset_;
};

}  // namespace XQ::Common

namespace XQ::Common {

// Base of a resource asset that the game loads by its fixed name on first use:
//   class GameCars : public XQ::Common::SharedAsset<GameCars> {
//       static constexpr const char* kResourceName = "Game-Cars";
//       static constexpr const char* kMissingError = "...";   // logged while it is missing
//   };
template <class T>
class SharedAsset : public engine::ScriptableObject {
public:
    // The asset; null (with the error log) while it is missing; every read retries.
    static T* Instance() { return Cache().Get(); }
    // Replaces the asset (tests, tools).
    static void SetInstance(std::shared_ptr<T> asset) { Cache().Set(std::move(asset)); }
    static void ResetStatics() { Cache().Reset(); }

private:
    static CachedAsset<T>& Cache() {
        static CachedAsset<T> cache(T::kResourceName, T::kMissingError);
        return cache;
    }
};

}  // namespace XQ::Common
