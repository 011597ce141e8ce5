#pragma once
// One logger per class: a fixed prefix (with its own brackets and separator, used unchanged)
// and a level deciding what reaches the engine log. Made once in the owning class's static
// initialisation:
//   static XQ::Common::DebugLogger logger("[RoomManagement] : ", DebugLogger::LoggingLevel::ErrorsOnly,
//   true);
// Errors are always written and always carry the call stack.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
class Object;
}

namespace XQ::Common {

class DebugLogger {
public:
    enum class LoggingLevel : int32_t {
        ErrorsOnly = 0,     // errors
        Informational = 1,  // errors and information messages (warnings rank above: not written)
        Full = 2,           // errors, information and warnings, each with the call stack
    };

    // Process-wide switch: every logger writes everything, with call stacks. Reset by
    // engine::PlayerLoop::ResetAll.
    static inline std::atomic<bool> ForceEnabled{false};

    LoggingLevel LogLevel;
    std::string Prefix;
    bool printCallStack;

    DebugLogger(std::string prefix, LoggingLevel logLevel, bool printCallStack);

    bool PrintCallStack() const;
    bool IsLoggingOn() const;

    // With a context object the line names it after the message: "[Prefix] message (object
    // \"Name\")", then the call stack when there is one. A null context writes as without.
    void Log(std::string_view message) const;
    void Log(std::string_view message, const engine::Object* context) const;
    void LogWarning(std::string_view message) const;
    void LogWarning(std::string_view message, const engine::Object* context) const;
    void LogError(std::string_view message) const;
    void LogError(std::string_view message, const engine::Object* context) const;

    // The current call stack, one frame per line, innermost first (the logger's own frames
    // left out).
    static std::string CurrentCallStack();
};

}  // namespace XQ::Common
