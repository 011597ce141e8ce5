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
