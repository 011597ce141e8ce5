#pragma once
// The engine's log sink. Every log line of the engine and the game goes through here, so
// tests can capture and assert on them and the desktop build can print them.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Console output (stderr) is on by default; tests and the headless runner may turn it off.
    static void SetConsole(bool on);
    static bool console();
    // Lowest level that reaches the console (captures always see everything).
    static void SetConsoleLevel(LogLevel level);

    // Extra sinks, called from whatever thread logged. Returns a token for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
};

// Records every log line while alive (thread-safe). Typical use in a test:
//   engine::LogCapture logs; ...; EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    int Count(LogLevel level) const;
    // Lines at `level` (or any level when null) whose text contains `part`.
    int CountContaining(std::string_view part) const;
    int CountContaining(LogLevel level, std::string_view part) const;
    bool Contains(std::string_view part) const { return CountContaining(part) > 0; }
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    int token_ = 0;
    bool wasConsole_ = true;
    bool quiet_ = true;
};

}  // namespace engine
