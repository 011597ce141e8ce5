/*
 * Checks which messages a prefixed logger writes at each level, and when a call stack follows the
 * text. One parameterised test sends an info, a warning and an error message through a logger
 * built from a table row, then compares the captured entries with that row. Two further tests
 * cover an empty prefix, the reset of the static force flag, and the naming of a context object.
 * That flag is shared by all loggers, so the fixture's world reset is needed to keep one test from
 * affecting the next.
 */
#include <string>
#include <vector>

#include "CommonTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/Common/Util/DebugLogger.h"

using namespace engine;
using XQ::Common::DebugLogger;
using Level = DebugLogger::LoggingLevel;

namespace {

// What one write should produce: nothing, the bare text, or the text with the call stack.
enum class Out { None, Bare, Stack };

// The first fields configure the logger, the three Out values say what each kind of message should
// produce, and the last two are the answers expected from its query methods.
struct LoggerRow {
    const char* name;
    Level level;
    bool printCallStack;
    bool force;
    Out log, warning, error;
    bool isLoggingOn, printsStack;
};

// Filters by level first, so one capture can be checked three times, once per kind of message. A
// failed ASSERT leaves only this helper, which is enough to protect the found[0] accesses below
// it.
void ExpectWrite(const LogCapture& logs, LogLevel level, const std::string& text, Out out) {
    std::vector<LogEntry> found;
    for (const auto& e : logs.entries())
        if (e.level == level) found.push_back(e);
    if (out == Out::None) {
        EXPECT_TRUE(found.empty()) << LogLevelName(level);
        return;
    }
    ASSERT_EQ(found.size(), 1u) << LogLevelName(level);
    if (out == Out::Bare) {
        EXPECT_EQ(found[0].text, text);
    } else {
        // rfind with position 0 can match only at the start, so this is a prefix test. The stack
        // text varies between builds, so only the blank line before it and the presence of
        // something after it are checked.
        EXPECT_EQ(found[0].text.rfind(text + "\n\n", 0), 0u) << found[0].text;
        EXPECT_GT(found[0].text.size(), text.size() + 2) << "the stack text is missing";
    }
}

}  // namespace

class DebugLoggerLevels : public CommonTest, public ::testing::WithParamInterface<LoggerRow> {};

TEST_P(DebugLoggerLevels, WritesWhatItsLevelAllows) {
    const LoggerRow& r = GetParam();
    DebugLogger::ForceEnabled = r.force;
    DebugLogger logger("[RoomManagement] : ", r.level, r.printCallStack);
    // Errors alone do not count as logging being on: the ErrorsOnly rows expect false here, yet
    // still expect their error to be written.
    EXPECT_EQ(logger.IsLoggingOn(), r.isLoggingOn);
    EXPECT_EQ(logger.PrintCallStack(), r.printsStack);

    LogCapture logs;
    logger.Log("joined");
    logger.LogWarning("slow");
    logger.LogError("failed", nullptr);
    ExpectWrite(logs, LogLevel::Info, "[RoomManagement] : joined", r.log);
    ExpectWrite(logs, LogLevel::Warning, "[RoomManagement] : slow", r.warning);
    ExpectWrite(logs, LogLevel::Error, "[RoomManagement] : failed", r.error);
}

// The rows show how the settings combine. Errors carry a stack in every row, even with
// printCallStack false. Informational adds bare info text but still drops warnings, while Full
// adds stacks to all three. Force makes an ErrorsOnly logger behave like the Full row.
INSTANTIATE_TEST_SUITE_P(Common, DebugLoggerLevels,
                         ::testing::Values(LoggerRow{"ErrorsOnlyWithStack", Level::ErrorsOnly, true, false,
                                                     Out::None, Out::None, Out::Stack, false, true},
                                           LoggerRow{"ErrorsOnly", Level::ErrorsOnly, false, false, Out::None,
                                                     Out::None, Out::Stack, false, false},
                                           LoggerRow{"Informational", Level::Informational, false, false,
                                                     Out::Bare, Out::None, Out::Stack, true, false},
                                           LoggerRow{"InformationalWithStack", Level::Informational, true,
                                                     false, Out::Stack, Out::None, Out::Stack, true, true},
                                           LoggerRow{"FullStacksEverything", Level::Full, false, false,
                                                     Out::Stack, Out::Stack, Out::Stack, true, true},
                                           LoggerRow{"ForcedErrorsOnly", Level::ErrorsOnly, false, true,
                                                     Out::Stack, Out::Stack, Out::Stack, true, true}),
                         [](const ::testing::TestParamInfo<LoggerRow>& info) {
                             // The row's name becomes part of the test name, so it must be unique
                             // and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(CommonTest, LoggerWithAnEmptyPrefixWritesTheBareMessageAndForceIsReset) {
    DebugLogger logger("", Level::Informational, false);
    LogCapture logs;
    logger.Log("connected", nullptr);
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0].text, "connected");

    DebugLogger::ForceEnabled = true;
    PlayerLoop::ResetAll();
    EXPECT_FALSE(DebugLogger::ForceEnabled);
}

TEST_F(CommonTest, LoggerNamesTheContextObjectInItsLine) {
    DebugLogger logger("[InternetChecker]:", Level::Informational, false);
    GameObject* panel = GameObject::Create("Offline Panel");
    LogCapture logs;
    logger.Log(" offline", panel);
    logger.LogWarning(" not written at this level", panel);
    logger.LogError(" no route", panel);
    // Three calls give two entries, because the warning is dropped at the Informational level. The
    // object's name goes after the message and, for the error, before the stack.
    ASSERT_EQ(logs.entries().size(), 2u);
    EXPECT_EQ(logs.entries()[0].text, "[InternetChecker]: offline (object \"Offline Panel\")");
    EXPECT_EQ(logs.entries()[1].text.rfind("[InternetChecker]: no route (object \"Offline Panel\")\n\n", 0), 0u)
        << logs.entries()[1].text;
}
