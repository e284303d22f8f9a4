#ifndef NQ_PLATFORM_ROS2_RCLCPP_QOS_HPP
#define NQ_PLATFORM_ROS2_RCLCPP_QOS_HPP
#include <cstddef>

#include "rmw/qos_profiles.h"
#include "rmw/types.h"

namespace rclcpp
{

struct QoSInitialization
{
  rmw_qos_history_policy_t history_policy;
  size_t depth;
  QoSInitialization(rmw_qos_history_policy_t history_policy_arg, size_t depth_arg)
  : history_policy(history_policy_arg), depth(depth_arg)
  {
  }
};

struct KeepAll : public QoSInitialization
{
  KeepAll() : QoSInitialization(RMW_QOS_POLICY_HISTORY_KEEP_ALL, 0) {}
};

struct KeepLast : public QoSInitialization
{
  explicit KeepLast(size_t depth) : QoSInitialization(RMW_QOS_POLICY_HISTORY_KEEP_LAST, depth) {}
};

// Quality of service of a publisher, subscription or service. In process, the stand-in
// honours history and depth (a full queue drops its oldest entry) and delivers reliably; a
// transient-local publisher keeps its last `depth` messages for later transient-local
// subscriptions (services refuse transient-local durability).
class QoS
{
public:
  explicit QoS(
    const QoSInitialization & init, const rmw_qos_profile_t & profile = rmw_qos_profile_default)
  : profile_(profile)
  {
    profile_.history = init.history_policy;
    profile_.depth = init.depth;
  }
  // Implicit, as in rclcpp: create_publisher<T>(topic, 10).
  QoS(size_t history_depth)  // NOLINT
  : QoS(KeepLast(history_depth))
  {
  }

  rmw_qos_profile_t & get_rmw_qos_profile() { return profile_; }
  const rmw_qos_profile_t & get_rmw_qos_profile() const { return profile_; }

  QoS & keep_last(size_t depth)
  {
    profile_.history = RMW_QOS_POLICY_HISTORY_KEEP_LAST;
    profile_.depth = depth;
    return *this;
  }
  QoS & keep_all()
  {
    profile_.history = RMW_QOS_POLICY_HISTORY_KEEP_ALL;
    profile_.depth = 0;
    return *this;
  }
  QoS & reliable()
  {
    profile_.reliability = RMW_QOS_POLICY_RELIABILITY_RELIABLE;
    return *this;
  }
  QoS & best_effort()
  {
    profile_.reliability = RMW_QOS_POLICY_RELIABILITY_BEST_EFFORT;
    return *this;
  }
  QoS & durability_volatile()
  {
    profile_.durability = RMW_QOS_POLICY_DURABILITY_VOLATILE;
    return *this;
  }
  QoS & transient_local()
  {
    profile_.durability = RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL;
    return *this;
  }
  size_t depth() const { return profile_.depth; }

private:
  rmw_qos_profile_t profile_;
};

class ParametersQoS : public QoS
{
public:
  explicit ParametersQoS(const QoSInitialization & qos_initialization = KeepLast(1000))
  : QoS(qos_initialization, rmw_qos_profile_parameters)
  {
  }
};

class ServicesQoS : public QoS
{
public:
  explicit ServicesQoS(const QoSInitialization & qos_initialization = KeepLast(10))
  : QoS(qos_initialization, rmw_qos_profile_services_default)
  {
  }
};

}  // namespace rclcpp

#endif  // NQ_PLATFORM_ROS2_RCLCPP_QOS_HPP
