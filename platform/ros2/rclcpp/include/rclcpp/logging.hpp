/*
 * Turns logging calls into rcutils' named macros, passing the logger's name along. The
 * per-severity macros at the end only pick a severity; the three they expand to check the logger's
 * type at compile time, then print printf-style, print once, or gather stream output first.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_LOGGING_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_LOGGING_HPP
// RCLCPP_<SEVERITY>[_STREAM|_ONCE](logger, ...) as rclcpp defines them: printf-style
// formats handed to rcutils' named logging macros.
#include <sstream>
#include <type_traits>

#include <rcutils/logging_macros.h>

#include "rclcpp/logger.hpp"

// References and const are stripped first, so a const Logger & passes, while a pointer, a string
// or a class derived from Logger does not.
#define RCLCPP_STANDIN_CHECK_LOGGER(logger)                                          \
  static_assert(                                                                     \
    ::std::is_same<                                                                  \
      typename std::remove_cv_t<typename std::remove_reference_t<decltype(logger)>>, \
      typename ::rclcpp::Logger>::value,                                             \
    "First argument to logging macros must be an rclcpp::Logger")

// SEVERITY is joined by ##, which keeps it from being macro-expanded, so a program that defines
// DEBUG still reaches RCUTILS_LOG_DEBUG_NAMED. The do/while (0) makes the call a single statement,
// usable in an if/else without braces.
#define RCLCPP_STANDIN_LOG(SEVERITY, logger, ...)                     \
  do {                                                                \
    RCLCPP_STANDIN_CHECK_LOGGER(logger);                              \
    RCUTILS_LOG_##SEVERITY##_NAMED((logger).get_name(), __VA_ARGS__); \
  } while (0)

// rcutils keeps the flag at the place of expansion, so each call site prints once per process,
// whichever logger it is given.
#define RCLCPP_STANDIN_LOG_ONCE(SEVERITY, logger, ...)                     \
  do {                                                                     \
    RCLCPP_STANDIN_CHECK_LOGGER(logger);                                   \
    RCUTILS_LOG_##SEVERITY##_ONCE_NAMED((logger).get_name(), __VA_ARGS__); \
  } while (0)

// stream_arg has no parentheses, so that "a" << b chains onto the stream. The text goes through
// "%s": "load " << 50 << "%" prints load 50%, its percent sign not read as a format. The arguments
// are evaluated even if the severity is switched off.
#define RCLCPP_STANDIN_LOG_STREAM(SEVERITY, logger, stream_arg)                                 \
  do {                                                                                          \
    RCLCPP_STANDIN_CHECK_LOGGER(logger);                                                        \
    std::stringstream rclcpp_stream_ss_;                                                        \
    rclcpp_stream_ss_ << stream_arg;                                                            \
    RCUTILS_LOG_##SEVERITY##_NAMED((logger).get_name(), "%s", rclcpp_stream_ss_.str().c_str()); \
  } while (0)

#define RCLCPP_DEBUG(logger, ...) RCLCPP_STANDIN_LOG(DEBUG, logger, __VA_ARGS__)
#define RCLCPP_INFO(logger, ...) RCLCPP_STANDIN_LOG(INFO, logger, __VA_ARGS__)
#define RCLCPP_WARN(logger, ...) RCLCPP_STANDIN_LOG(WARN, logger, __VA_ARGS__)
#define RCLCPP_ERROR(logger, ...) RCLCPP_STANDIN_LOG(ERROR, logger, __VA_ARGS__)
#define RCLCPP_FATAL(logger, ...) RCLCPP_STANDIN_LOG(FATAL, logger, __VA_ARGS__)

#define RCLCPP_DEBUG_ONCE(logger, ...) RCLCPP_STANDIN_LOG_ONCE(DEBUG, logger, __VA_ARGS__)
#define RCLCPP_INFO_ONCE(logger, ...) RCLCPP_STANDIN_LOG_ONCE(INFO, logger, __VA_ARGS__)
#define RCLCPP_WARN_ONCE(logger, ...) RCLCPP_STANDIN_LOG_ONCE(WARN, logger, __VA_ARGS__)
#define RCLCPP_ERROR_ONCE(logger, ...) RCLCPP_STANDIN_LOG_ONCE(ERROR, logger, __VA_ARGS__)
#define RCLCPP_FATAL_ONCE(logger, ...) RCLCPP_STANDIN_LOG_ONCE(FATAL, logger, __VA_ARGS__)

#define RCLCPP_DEBUG_STREAM(logger, s) RCLCPP_STANDIN_LOG_STREAM(DEBUG, logger, s)
#define RCLCPP_INFO_STREAM(logger, s) RCLCPP_STANDIN_LOG_STREAM(INFO, logger, s)
#define RCLCPP_WARN_STREAM(logger, s) RCLCPP_STANDIN_LOG_STREAM(WARN, logger, s)
#define RCLCPP_ERROR_STREAM(logger, s) RCLCPP_STANDIN_LOG_STREAM(ERROR, logger, s)
#define RCLCPP_FATAL_STREAM(logger, s) RCLCPP_STANDIN_LOG_STREAM(FATAL, logger, s)

#endif  // NQ_PLATFORM_ROS2_RCLCPP_LOGGING_HPP
