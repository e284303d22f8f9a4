// The driver's own logger over spdlog: coloured standard output and/or the systemd
// journal, chosen with SPDLOG_STDOUT, SPDLOG_SYSTEMD and SPDLOG_LEVEL at first use.
// Messages are the text alone; info messages carry a running number.
#ifndef NQ_DRIVER_LOGGER_H
#define NQ_DRIVER_LOGGER_H

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

namespace tarvik {

class Logger {
public:
    // The process's logger, set up from the environment on the first call.
    static Logger& Instance();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Logs "<n> [INFO] " and the formatted text, n being the number of this info
    // message modulo 128; nothing (and no number used) below the configured level.
    template <typename... Args>
    void info(spdlog::source_loc where, fmt::format_string<Args...> format, Args&&... args) {
        if (level_ > kInfo || !logger_) return;
        const uint8_t number = static_cast<uint8_t>(info_counter_.fetch_add(1, std::memory_order_relaxed) + 1);
        std::string text = fmt::format("{0:3d} [INFO] ", number % 128);
        fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
        logger_->log(where, spdlog::level::info, spdlog::string_view_t(text));
    }

    // 0 trace, 1 debug, 2 info, 3 warning, 4 error, 5 critical.
    int32_t configured_level() const { return level_; }
    // Info messages emitted so far, wrapping at 256.
    uint8_t info_count() const { return info_counter_.load(); }
    const std::shared_ptr<spdlog::logger>& spdlog_logger() const { return logger_; }

private:
    static constexpr int32_t kInfo = 2;

    Logger();

    std::shared_ptr<spdlog::logger> logger_;
    std::atomic<uint8_t> info_counter_{0};
    int32_t level_ = kInfo;
};

}  // namespace tarvik

#define TARVIK_LOG_INFO(...) \
    ::tarvik::Logger::Instance().info(::spdlog::source_loc{__FILE__, __LINE__, SPDLOG_FUNCTION}, __VA_ARGS__)

#endif  // NQ_DRIVER_LOGGER_H
