/*
 * Appends each custom event to a local file as one JSON line with its time, name and values.
 * CustomEvent builds the text before taking g_mutex, then picks the path, rolls over a file that
 * is too big and appends, all under the lock. The same lock guards g_path, so a path change falls
 * between two writes and not inside one.
 */
#include "engine/backend/PlatformAnalytics.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/Log.h"

namespace engine::backend {

namespace {
std::mutex g_mutex;
std::string g_path;

std::string DefaultPath() {
    if (const char* p = std::getenv("CARGAME_ANALYTICS_FILE"); p && *p) return p;
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".local" / "share";
    else base = std::filesystem::temp_directory_path();
    return (base / "cargame" / "analytics.jsonl").string();
}
}  // namespace

void PlatformAnalytics::SetFilePath(std::string path) {
    std::lock_guard lock(g_mutex);
    g_path = std::move(path);
}

std::string PlatformAnalytics::filePath() {
    std::lock_guard lock(g_mutex);
    return g_path.empty() ? DefaultPath() : g_path;
}

void PlatformAnalytics::Reset() { SetFilePath({}); }

void PlatformAnalytics::CustomEvent(const std::string& name, const Data& data) {
    // An ordered object keeps the values in the order they were given.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    // A name given twice keeps its first place and takes the last value.
    for (const auto& [key, value] : data) values[key] = value;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const nlohmann::ordered_json line{{"time", ms}, {"name", name}, {"data", values}};
    // No indent keeps the event on one line, and the replace handler stops bad UTF-8 from
    // throwing.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    std::lock_guard lock(g_mutex);
    // filePath() would lock g_mutex a second time and deadlock, so the choice is repeated here.
    const std::filesystem::path path = g_path.empty() ? DefaultPath() : g_path;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The size is tested before the write, so a file can pass the limit by its last line.
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > kMaxFileBytes) {
        std::filesystem::rename(path, path.string() + ".old", ec);
    }
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (!out) {
        static bool warned = false;
        if (!warned) Log::Warning("[Backend] platform analytics file cannot be written: " + path.string());
        warned = true;
        return;
    }
    out << text << '\n';
}

}  // namespace engine::backend
