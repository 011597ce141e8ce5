/*
 * Answers font names from an index of file names that is built on the first Find and kept until
 * Rescan. A lookup strips the folder, lowers the case and reads the map; the folders are walked
 * just when the index is not marked built. One mutex covers the scan and the lookups, so a second
 * caller waits for the first scan.
 */
#include "engine/text/FontLocator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Resources.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsFontFile(const fs::path& p) {
    std::string ext = Lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

struct Index {
    bool built = false;
    // lower-case file name (with and without extension) -> first path found
    std::map<std::string, fs::path> byName;
};

Index& TheIndex() {
    static Index index;
    return index;
}

std::mutex& IndexMutex() {
    static std::mutex m;
    return m;
}

void Build(Index& index) {
    index.byName.clear();
    for (const fs::path& dir : FontLocator::SearchFolders()) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
        // A walk error ends this folder, and the scan goes on with the next one.
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (!it->is_regular_file(ec) || !IsFontFile(p)) continue;
            // emplace keeps the first path, so earlier folders win, content fonts above all.
            // "DejaVuSans.ttf" is stored as "dejavusans.ttf" and "dejavusans".
            index.byName.emplace(Lower(p.filename().string()), p);
            index.byName.emplace(Lower(p.stem().string()), p);
        }
    }
    index.built = true;
}

}  // namespace

std::vector<fs::path> FontLocator::SearchFolders() {
    std::vector<fs::path> dirs;
    dirs.push_back(Resources::contentRoot() / "fonts");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset.
    if (const char* dh = std::getenv("XDG_DATA_HOME"); dh && *dh)
        dirs.push_back(fs::path(dh) / "fonts");
    else if (home && *home)
        dirs.push_back(fs::path(home) / ".local" / "share" / "fonts");
    if (home && *home) dirs.push_back(fs::path(home) / ".fonts");
    std::string dataDirs;
    if (const char* dd = std::getenv("XDG_DATA_DIRS"); dd && *dd)
        dataDirs = dd;
    else
        dataDirs = "/usr/local/share:/usr/share";  // the XDG default
    std::stringstream ss(dataDirs);
    // Empty parts are skipped, as they would give the relative path "fonts".
    for (std::string part; std::getline(ss, part, ':');)
        if (!part.empty()) dirs.push_back(fs::path(part) / "fonts");
    return dirs;
}

std::optional<fs::path> FontLocator::Find(std::string_view name) {
    std::string key(name);
    // Just the file name counts: "fonts/DejaVuSans" becomes "dejavusans", and a name ending in a
    // slash becomes empty and finds nothing.
    if (auto slash = key.find_last_of("/\\"); slash != std::string::npos) key = key.substr(slash + 1);
    key = Lower(key);
    if (key.empty()) return std::nullopt;
    std::lock_guard<std::mutex> lock(IndexMutex());
    Index& index = TheIndex();
    if (!index.built) Build(index);
    if (auto it = index.byName.find(key); it != index.byName.end()) return it->second;
    return std::nullopt;
}

void FontLocator::Rescan() {
    std::lock_guard<std::mutex> lock(IndexMutex());
    // Build clears the old entries on the next Find.
    TheIndex().built = false;
}

}  // namespace engine
