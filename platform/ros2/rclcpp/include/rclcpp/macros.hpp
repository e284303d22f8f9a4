/*
 * Generates class members: the smart pointer aliases with a make_shared() helper, and deleted copy
 * operations. Both macros are variadic, so a template type with commas in its argument list still
 * arrives whole.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_MACROS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_MACROS_HPP
#include <memory>
#include <utility>

// Smart pointer aliases as rclcpp declares them on its classes.
#define RCLCPP_SMART_PTR_DEFINITIONS(...)                              \
  using SharedPtr = std::shared_ptr<__VA_ARGS__>;                      \
  using ConstSharedPtr = std::shared_ptr<const __VA_ARGS__>;           \
  using WeakPtr = std::weak_ptr<__VA_ARGS__>;                          \
  using ConstWeakPtr = std::weak_ptr<const __VA_ARGS__>;               \
  using UniquePtr = std::unique_ptr<__VA_ARGS__>;                      \
  template<typename... Args>                                           \
  static std::shared_ptr<__VA_ARGS__> make_shared(Args &&... args)     \
  {                                                                    \
    return std::make_shared<__VA_ARGS__>(std::forward<Args>(args)...); \
  }

// A class that uses this can't be moved either: declaring the copy operations suppresses the
// implicit moves, and a move then selects the deleted copy.
#define RCLCPP_DISABLE_COPY(...)             \
  __VA_ARGS__(const __VA_ARGS__ &) = delete; \
  __VA_ARGS__ & operator=(const __VA_ARGS__ &) = delete;

#endif  // NQ_PLATFORM_ROS2_RCLCPP_MACROS_HPP
