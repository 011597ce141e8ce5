#pragma once
// The platform's graphics quality levels, lowest first, and the one in use. Options screens read
// the current level; nothing in the renderer changes with it yet.
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"

namespace engine {

class QualitySettings {
public:
    static const std::vector<std::string>& names() {
        static const std::vector<std::string> kNames{"Low", "Medium", "High"};
        return kNames;
    }
    static constexpr int kDefaultLevel = 2;  // a desktop starts at the highest level

    static int GetQualityLevel() { return level(); }
    // A level outside the list is refused with a log line; the current one stays.
    static void SetQualityLevel(int index) {
        if (index < 0 || index >= static_cast<int>(names().size())) {
            Log::Warning("[QualitySettings] no quality level " + std::to_string(index) + "; kept " +
                         names()[static_cast<size_t>(level())]);
            return;
        }
        level() = index;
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

}  // namespace engine
