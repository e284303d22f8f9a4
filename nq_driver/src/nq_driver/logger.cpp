/*
 * The first call of Instance() builds the logger: its constructor reads three environment
 * variables, picks the sinks from two of them and the level from the third. An unset or
 * unrecognised value does not stop the start; it is reported on standard output and a default
 * takes its place.
 */
#include "logger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/systemd_sink.h>

namespace tarvik {

namespace {

enum class Flag { kUnset, kTrue, kFalse, kInvalid };

// The match is exact and case-sensitive: "1" or "True" gives kInvalid, which is reported apart
// from kUnset.
Flag read_flag(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return Flag::kUnset;
    if (std::strcmp(value, "true") == 0) return Flag::kTrue;
    if (std::strcmp(value, "false") == 0) return Flag::kFalse;
    return Flag::kInvalid;
}

void notice(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The level names the program accepts, in level order.
constexpr const char* kLevelNames[] = {"trace", "debug", "info", "warning", "error", "critical"};

}  // namespace

Logger& Logger::Instance() {
    static Logger instance;
    return instance;
}

Logger::Logger() {
    try {
        std::vector<spdlog::sink_ptr> sinks;
        const Flag to_stdout = read_flag("SPDLOG_STDOUT");
        if (to_stdout == Flag::kUnset) notice("environment variable SPDLOG_STDOUT is not set, and set true\n");
        if (to_stdout == Flag::kInvalid) notice("environment variable SPDLOG_STDOUT is invalid, and set true\n");
        // Only an exact "false" leaves this sink out; the systemd sink below needs an exact
        // "true". With neither, the logger has no sink and its messages go nowhere.
        if (to_stdout != Flag::kFalse) sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());

        switch (read_flag("SPDLOG_SYSTEMD")) {
            case Flag::kUnset: notice("environment variable SPDLOG_SYSTEMD is not set, and set false\n"); break;
            case Flag::kInvalid: notice("environment variable SPDLOG_SYSTEMD is invalid, and set false\n"); break;
            case Flag::kTrue: sinks.push_back(std::make_shared<spdlog::sinks::systemd_sink_mt>("", false)); break;
            case Flag::kFalse: break;
        }

        // Not registered: the process may have other spdlog users of the same name.
        logger_ = std::make_shared<spdlog::logger>("spdlog", sinks.begin(), sinks.end());

        const char* wanted = std::getenv("SPDLOG_LEVEL");
        if (!wanted) {
            notice("environment variable SPDLOG_LEVEL is not set, and set default level\n");
        } else {
            bool known = false;
            for (int32_t i = 0; i < static_cast<int32_t>(std::size(kLevelNames)); ++i) {
                if (std::strcmp(wanted, kLevelNames[i]) == 0) {
                    // The index is the level: "warning" is entry 3, spdlog's warn, so the cast
                    // below relies on the table keeping spdlog's order. An unknown name leaves
                    // level_ at 2, info.
                    level_ = i;
                    known = true;
                }
            }
            if (!known) notice("environment variable SPDLOG_LEVEL is invalid, and set default level\n");
        }
        logger_->set_level(static_cast<spdlog::level::level_enum>(level_));
        // info() has already put the number and [INFO] into the text.
        logger_->set_pattern("%v");
    } catch (const spdlog::spdlog_ex&) {
        // Keeps what was set up before the failure.
    }
}

}  // namespace tarvik
