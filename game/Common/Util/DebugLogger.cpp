/*
 * Filters messages by level, adds the prefix, the context object's name and, where wanted, a
 * demangled call stack, and hands the text to the engine log. The overloads without a context
 * forward to those with one, which test the level and call Compose. ForceEnabled is shared by all
 * loggers and overrides their levels until the reset hook clears it.
 */
#include "game/Common/Util/DebugLogger.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/PlayerLoop.h"

namespace XQ::Common {

namespace {

const bool kResetAdded = [] {
    engine::PlayerLoop::AddResetHook([] { DebugLogger::ForceEnabled = false; });
    return true;
}();

// "binary(mangled+0x1f) [0x...]" -> "binary(Demangled+0x1f) [0x...]"; other forms unchanged.
std::string DemangleFrame(const char* frame) {
    std::string s(frame);
    size_t open = s.find('(');
    size_t plus = s.find('+', open == std::string::npos ? 0 : open);
    // There must be a name between the bracket and the plus sign: in "app(+0x1f)" open is 3 and
    // plus is 4, so the frame is returned as it is.
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return s;
    std::string mangled = s.substr(open + 1, plus - open - 1);
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    // Plain C names such as main are not mangled; they fail here and the frame keeps its original
    // text.
    if (status != 0 || !name) return s;
    return s.substr(0, open + 1) + name.get() + s.substr(plus);
}

// The context object is named after the message, so the line points at the object it is about.
std::string Compose(const DebugLogger& logger, std::string_view message, bool withStack,
                    const engine::Object* context = nullptr) {
    std::string text = logger.Prefix;
    text.append(message);
    if (context) text += " (object \"" + context->name() + "\")";
    if (withStack) {
        text += "\n\n";
        text += DebugLogger::CurrentCallStack();
    }
    return text;
}

}  // namespace

DebugLogger::DebugLogger(std::string prefix, LoggingLevel logLevel, bool printCallStack)
    : LogLevel(logLevel), Prefix(std::move(prefix)), printCallStack(printCallStack) {
    (void)kResetAdded;
}

bool DebugLogger::PrintCallStack() const {
    return ForceEnabled || printCallStack || LogLevel == LoggingLevel::Full;
}

bool DebugLogger::IsLoggingOn() const {
    // An Informational logger counts as on although it drops warnings; without ForceEnabled,
    // ErrorsOnly gives false.
    return ForceEnabled || LogLevel > LoggingLevel::ErrorsOnly;
}

void DebugLogger::Log(std::string_view message) const {
    Log(message, nullptr);
}
void DebugLogger::Log(std::string_view message, const engine::Object* context) const {
    // The level is tested before Compose is called, so a filtered message costs neither the string
    // building nor the stack walk.
    if (ForceEnabled || LogLevel >= LoggingLevel::Informational)
        engine::Log::Info(Compose(*this, message, PrintCallStack(), context));
}

void DebugLogger::LogWarning(std::string_view message) const {
    LogWarning(message, nullptr);
}
void DebugLogger::LogWarning(std::string_view message, const engine::Object* context) const {
    if (ForceEnabled || LogLevel == LoggingLevel::Full)
        engine::Log::Warning(Compose(*this, message, PrintCallStack(), context));
}

void DebugLogger::LogError(std::string_view message) const {
    LogError(message, nullptr);
}
void DebugLogger::LogError(std::string_view message, const engine::Object* context) const {
    engine::Log::Error(Compose(*this, message, true, context));
}

std::string DebugLogger::CurrentCallStack() {
    void* frames[64];
    // Holds at most 64 frames; a deeper stack loses its outermost callers.
    int count = backtrace(frames, 64);
    // The pointers and their strings share one malloc block, so freeing the array frees them all.
    // The result can be null, and then each frame is written as "?".
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::string out;
    // Frame 0 is this function; the next ones are the logger's own (Compose, the Log method,
    // perhaps the context overload) until the first frame outside this file's class.
    int first = 1;
    while (first < count && symbols) {
        std::string f = DemangleFrame(symbols.get()[first]);
        if (f.find("XQ::Common::DebugLogger::") == std::string::npos &&
            f.find("Compose") == std::string::npos)
            break;
        ++first;
    }
    for (int i = first; i < count; ++i) {
        if (!out.empty()) out += '\n';
        out += symbols ? DemangleFrame(symbols.get()[i]) : std::string("?");
    }
    return out;
}

}  // namespace XQ::Common
