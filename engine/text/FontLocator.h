#pragma once
// Finds font files by file name in content/fonts and the system's font folders (the XDG data
// folders' "fonts" subfolders and the user's own), scanned once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontLocator {
public:
    // "DejaVuSans", "DejaVuSans.ttf" or "fonts/DejaVuSans": the file's path, or nothing.
    static std::optional<std::filesystem::path> Find(std::string_view name);
    // The folders searched, in order.
    static std::vector<std::filesystem::path> SearchFolders();
    // Forget the scanned index (new files, a changed content root).
    static void Rescan();
};

}  // namespace engine
