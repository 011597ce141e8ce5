#pragma once
// Local key-value storage of ints, floats and texts. Backed by one SQLite file in the
// user's data folder; every write is its own transaction, so nothing written is lost if the
// process dies right after. When the file cannot be opened, storage keeps working in memory
// and says so once in the log. A write the file refuses (disk full, locked by another process
// past the busy time-out) answers false, is logged, and leaves the stored value as it was, in
// memory too. Texts may hold NUL bytes.
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    // Setters and DeleteKey/DeleteAll answer whether the change was stored.
    static bool SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static bool SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
    // Writes are already durable; kept for callers that flush at save points.
    static void Save() {}

    // Opens (or creates) the storage file at `path`. Answers false, logs, and falls back to
    // memory when it cannot. Without a call, the first use opens the default file:
    // $CARGAME_PREFS when set, else the user's data folder ($XDG_DATA_HOME or ~/.local/share)
    // + "/cargame/prefs.sqlite".
    static bool Open(const std::string& path);
    // Memory-only storage (tests that need no file).
    static void OpenInMemory();
    static void Close();
    static std::string path();
    static bool inMemory();
    // How long a write waits for another process that holds the file before it fails
    // (default 5000 ms); applies to the open file and to later opens.
    static void SetBusyTimeoutMs(int ms);
};

}  // namespace engine
