// tarvik::Logger: outputs and level from the environment, message layout, numbering.
// Each case runs in its own process, so the singleton is built from that case's
// environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/systemd_sink.h>

#include "logger.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A null value removes the variable instead of setting it to an empty string, so a value inherited
// from the shell cannot reach a case that needs it unset.
void set_env(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Call it before the process first calls Logger::Instance(); a singleton that is already built
// would not follow a later change.
void environment(const char* out, const char* journal, const char* level) {
    set_env("SPDLOG_STDOUT", out);
    set_env("SPDLOG_SYSTEMD", journal);
    set_env("SPDLOG_LEVEL", level);
}

template <typename SinkT>
int count_sinks(const tarvik::Logger& log) {
    int n = 0;
    // The cast gives null for a sink of another type, so each comparison adds 0 or 1.
    for (const auto& sink : log.spdlog_logger()->sinks()) n += std::dynamic_pointer_cast<SinkT>(sink) != nullptr;
    return n;
}

struct EnvCase {
    const char* name;
    const char* out;
    const char* journal;
    const char* level;
    // The exact text printed on stdout while the logger is built, in the order stdout, journal,
    // level; empty when all three variables hold accepted values.
    std::string notices;
    bool stdout_sink;
    bool journal_sink;
    // spdlog's level number: trace 0, debug 1, info 2, warning 3, error 4, critical 5.
    int32_t expected_level;
};

const std::string kOutUnset = "environment variable SPDLOG_STDOUT is not set, and set true\n";
const std::string kOutInvalid = "environment variable SPDLOG_STDOUT is invalid, and set true\n";
const std::string kJournalUnset = "environment variable SPDLOG_SYSTEMD is not set, and set false\n";
const std::string kJournalInvalid = "environment variable SPDLOG_SYSTEMD is invalid, and set false\n";
const std::string kLevelUnset = "environment variable SPDLOG_LEVEL is not set, and set default level\n";
const std::string kLevelInvalid = "environment variable SPDLOG_LEVEL is invalid, and set default level\n";

// GoogleTest finds this overload by its name and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class LoggerEnvironment : public testing::TestWithParam<EnvCase> {};

TEST_P(LoggerEnvironment, ChoosesOutputsAndLevel) {
    const EnvCase& c = GetParam();
    environment(c.out, c.journal, c.level);
    // Capture has to start before Instance(), because building the logger is what prints the
    // notices.
    CaptureStdout();
    const auto& log = tarvik::Logger::Instance();
    EXPECT_EQ(GetCapturedStdout(), c.notices);
    ASSERT_NE(log.spdlog_logger(), nullptr);
    EXPECT_EQ(log.spdlog_logger()->name(), "spdlog");
    EXPECT_EQ(spdlog::get("spdlog"), nullptr);  // not registered
    EXPECT_EQ(count_sinks<spdlog::sinks::stdout_color_sink_mt>(log), c.stdout_sink ? 1 : 0);
    EXPECT_EQ(count_sinks<spdlog::sinks::systemd_sink_mt>(log), c.journal_sink ? 1 : 0);
    // Together with the two counts above, the total rules out a sink of any third type.
    EXPECT_EQ(log.spdlog_logger()->sinks().size(), size_t{c.stdout_sink} + size_t{c.journal_sink});
    if (c.stdout_sink && c.journal_sink) {
        EXPECT_TRUE(std::dynamic_pointer_cast<spdlog::sinks::stdout_color_sink_mt>(log.spdlog_logger()->sinks()[0]));
    }
    EXPECT_EQ(log.configured_level(), c.expected_level);
    EXPECT_EQ(static_cast<int>(log.spdlog_logger()->level()), c.expected_level);
}

// An unset or invalid variable falls back by itself and leaves the others in force. NoSinkAtAll
// turns stdout off, leaves the journal unset and asks for debug: one notice, no sinks, level 1.
// Matching is exact: "TRUE" gives the journal's default of false, and "warn" gives level 2
// although "warning" gives 3.
INSTANTIATE_TEST_SUITE_P(
    Table, LoggerEnvironment,
    testing::Values(EnvCase{"NothingSet", nullptr, nullptr, nullptr, kOutUnset + kJournalUnset + kLevelUnset, true,
                            false, 2},
                    EnvCase{"AllSet", "true", "false", "info", "", true, false, 2},
                    EnvCase{"NoSinkAtAll", "false", nullptr, "debug", kJournalUnset, false, false, 1},
                    EnvCase{"StdoutInvalid", "yes", "false", "trace", kOutInvalid, true, false, 0},
                    EnvCase{"JournalOnly", "false", "true", "critical", "", false, true, 5},
                    EnvCase{"BothSinks", "true", "true", "error", "", true, true, 4},
                    EnvCase{"JournalInvalid", "true", "TRUE", "warning", kJournalInvalid, true, false, 3},
                    EnvCase{"SpdlogShortLevelName", "true", "false", "warn", kLevelInvalid, true, false, 2},
                    EnvCase{"LevelIsCaseSensitive", "true", "false", "INFO", kLevelInvalid, true, false, 2},
                    EnvCase{"NoOffLevel", "true", "false", "off", kLevelInvalid, true, false, 2}),
    [](const testing::TestParamInfo<EnvCase>& info) { return std::string(info.param.name); });

TEST(LoggerMessages, InfoLinesAreTheNumberedTextAlone) {
    environment("true", "false", "info");
    tarvik::Logger::Instance();
    CaptureStdout();
    TARVIK_LOG_INFO("I recieve ctrl io cmd: ctrl_io_id={},cmd={}", 3, 1);
    TARVIK_LOG_INFO("braces {} in an argument stay", "{}");
    // The number is padded to three columns and starts at 1. The "{}" passed as an argument is
    // inserted as text and not read as a placeholder again.
    EXPECT_EQ(GetCapturedStdout(),
              "  1 [INFO] I recieve ctrl io cmd: ctrl_io_id=3,cmd=1\n"
              "  2 [INFO] braces {} in an argument stay\n");
}

TEST(LoggerMessages, NumbersRunModulo128AndTheCounterWrapsAt256) {
    environment("true", "false", "info");
    auto& log = tarvik::Logger::Instance();
    CaptureStdout();
    // Message i shows i modulo 128, so 127 prints as 127, 128 as 0 and 129 as 1.
    for (int i = 1; i <= 129; ++i) TARVIK_LOG_INFO("m{}", i);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("127 [INFO] m127\n"), std::string::npos);
    EXPECT_NE(out.find("  0 [INFO] m128\n"), std::string::npos);
    EXPECT_NE(out.find("  1 [INFO] m129\n"), std::string::npos);
    CaptureStdout();
    // These 127 messages bring the total to 256, where the counter itself is back at 0. The
    // capture only keeps their lines out of the test's output.
    for (int i = 130; i <= 256; ++i) TARVIK_LOG_INFO("m{}", i);
    GetCapturedStdout();
    EXPECT_EQ(log.info_count(), 0);
}

// At level error an info message is dropped before it takes a number, so the count stays at 0.
TEST(LoggerMessages, AboveInfoNothingIsLoggedAndNoNumberUsed) {
    environment("true", "false", "error");
    auto& log = tarvik::Logger::Instance();
    CaptureStdout();
    TARVIK_LOG_INFO("dropped {}", 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(log.info_count(), 0);
}

// Here the level lets the message through, so it takes number 1 even though no sink writes it:
// numbering depends on the level, not on the outputs.
TEST(LoggerMessages, WithoutSinksMessagesGoNowhere) {
    environment("false", "false", "info");
    auto& log = tarvik::Logger::Instance();
    CaptureStdout();
    TARVIK_LOG_INFO("nowhere {}", 1);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(log.info_count(), 1);
}

}  // namespace
