#pragma once
// Picture quality: the switches the renderer reads each frame, and the platform's named quality
// levels (lowest first) with the one in use, which options screens show.
//
//   engine::QualitySettings::antiAliasing = 4;   // 0 or 1: off; 2, 4 or 8 samples per pixel
//   int level = engine::QualitySettings::GetQualityLevel();
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace engine {

class QualitySettings {
public:
    // Multisample anti-aliasing of what cameras draw to the screen (capped by the device).
    static int antiAliasing;

    static const std::vector<std::string>& names() {
        static const std::vector<std::string> kNames{"Low", "Medium", "High"};
        return kNames;
    }
    static constexpr int kDefaultLevel = 2;  // a desktop starts at the highest level

    static int GetQualityLevel() { return level(); }
    // A level outside the list is refused with a log line; the current one stays. Nothing in the
    // renderer changes with the level yet.
    static void SetQualityLevel(int index) {
        if (index < 0 || index >= static_cast<int>(names().size())) {
            Log::Warning("[QualitySettings] no quality level " + std::to_string(index) + "; kept " +
                         names()[static_cast<size_t>(level())]);
            return;
        }
        level() = index;
    }

    static void Reset() {
        antiAliasing = 4;
        level() = kDefaultLevel;
    }

private:
    static int& level() {
        static int current = kDefaultLevel;
        static const bool resetAdded = [] {
            PlayerLoop::AddResetHook([] { current = kDefaultLevel; });
            return true;
        }();
        (void)resetAdded;
        return current;
    }
};

inline int QualitySettings::antiAliasing = 4;

}  // namespace engine
