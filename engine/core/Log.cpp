/*
 * Fans each log line out to stderr and to the registered sinks, with all state in one
 * function-local static guarded by its own mutex. Write decides under the lock who gets the line,
 * then prints and calls the sinks after letting go of it. LogCapture is built on top: it registers
 * a sink that appends to its own entries under a second mutex, and its queries count over those
 * entries.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
    bool console = true;
    LogLevel consoleLevel = LogLevel::Info;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // The view need not end in a NUL, which %s requires, and sinks take a std::string.
    std::string line(text);
    std::vector<Sink> sinks;
    bool console;
    {
        std::lock_guard lock(s.mutex);
        console = s.console && level >= s.consoleLevel;
        sinks.reserve(s.sinks.size());
        // Sinks are copied so that they run without the lock: a sink that logs or removes itself
        // would otherwise deadlock. Tokens only grow, so map order is the order of registration.
        for (auto& [token, sink] : s.sinks) sinks.push_back(sink);
    }
    if (console) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
    for (auto& sink : sinks) sink(level, line);
}

void Log::SetConsole(bool on) {
    std::lock_guard lock(State().mutex);
    State().console = on;
}

bool Log::console() {
    std::lock_guard lock(State().mutex);
    return State().console;
}

void Log::SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    s.sinks.emplace(token, std::move(sink));
    return token;
}

void Log::RemoveSink(int token) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(token);
}

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    // Read before silencing, so that nested captures ending in reverse order each put back what
    // they found.
    wasConsole_ = Log::console();
    if (quiet_) Log::SetConsole(false);
    token_ = Log::AddSink([this](LogLevel level, const std::string& text) {
        std::lock_guard lock(mutex_);
        entries_.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(token_);
    if (quiet_) Log::SetConsole(wasConsole_);
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

int LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& e : entries_) n += e.level == level;
    return n;
}

int LogCapture::CountContaining(std::string_view part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    // An empty part is found at position 0 and so matches each entry.
    for (auto& e : entries_) n += e.text.find(part) != std::string::npos;
    return n;
}

int LogCapture::CountContaining(LogLevel level, std::string_view part) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& e : entries_) n += e.level == level && e.text.find(part) != std::string::npos;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
