#pragma once
// The platform's own analytics: custom events with a table of named values, appended as JSON
// lines to a local file ($CARGAME_ANALYTICS_FILE, or "cargame/analytics.jsonl" in the user's
// data folder). The file is rolled over to ".old" beyond kMaxFileBytes.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace engine::backend {

class PlatformAnalytics {
public:
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    using Data = std::vector<std::pair<std::string, nlohmann::json>>;

    static void CustomEvent(const std::string& name, const Data& data = {});
    static void SetFilePath(std::string path);
    static std::string filePath();
    // Back to the default file (test reset).
    static void Reset();
};

}  // namespace engine::backend
