/*
 * Plain C declarations of QoS settings, durations and request ids; there is no logic here, only
 * values and layouts that other code relies on.
 */
#ifndef NQ_PLATFORM_ROS2_RCLCPP_RMW_TYPES_H
#define NQ_PLATFORM_ROS2_RCLCPP_RMW_TYPES_H
// The rmw declarations rclcpp's API exposes (rmw itself is not part of the stand-in).
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

enum rmw_qos_history_policy_e {
  RMW_QOS_POLICY_HISTORY_SYSTEM_DEFAULT,
  RMW_QOS_POLICY_HISTORY_KEEP_LAST,
  RMW_QOS_POLICY_HISTORY_KEEP_ALL,
  RMW_QOS_POLICY_HISTORY_UNKNOWN
};
typedef enum rmw_qos_history_policy_e rmw_qos_history_policy_t;

enum rmw_qos_reliability_policy_e {
  RMW_QOS_POLICY_RELIABILITY_SYSTEM_DEFAULT,
  RMW_QOS_POLICY_RELIABILITY_RELIABLE,
  RMW_QOS_POLICY_RELIABILITY_BEST_EFFORT,
  RMW_QOS_POLICY_RELIABILITY_UNKNOWN
};
typedef enum rmw_qos_reliability_policy_e rmw_qos_reliability_policy_t;

enum rmw_qos_durability_policy_e {
  RMW_QOS_POLICY_DURABILITY_SYSTEM_DEFAULT,
  RMW_QOS_POLICY_DURABILITY_TRANSIENT_LOCAL,
  RMW_QOS_POLICY_DURABILITY_VOLATILE,
  RMW_QOS_POLICY_DURABILITY_UNKNOWN
};
typedef enum rmw_qos_durability_policy_e rmw_qos_durability_policy_t;

enum rmw_qos_liveliness_policy_e {
  // The numbers are written out because 2 is left unused. Without them MANUAL_BY_TOPIC would
  // become 2 and UNKNOWN 3.
  RMW_QOS_POLICY_LIVELINESS_SYSTEM_DEFAULT = 0,
  RMW_QOS_POLICY_LIVELINESS_AUTOMATIC = 1,
  RMW_QOS_POLICY_LIVELINESS_MANUAL_BY_TOPIC = 3,
  RMW_QOS_POLICY_LIVELINESS_UNKNOWN = 4
};
typedef enum rmw_qos_liveliness_policy_e rmw_qos_liveliness_policy_t;

typedef struct rmw_time_s
{
  uint64_t sec;
  uint64_t nsec;
} rmw_time_t;

// Expands to a braced list, sec then nsec, so it works as an initialiser for rmw_time_t and not as
// a value in an expression.
#define RMW_DURATION_DEFAULT \
  {                          \
    0, 0                     \
  }
#define RMW_QOS_DEADLINE_DEFAULT RMW_DURATION_DEFAULT
#define RMW_QOS_LIFESPAN_DEFAULT RMW_DURATION_DEFAULT
#define RMW_QOS_LIVELINESS_LEASE_DURATION_DEFAULT RMW_DURATION_DEFAULT

// A plain aggregate: positional initialisers depend on the order of these members, so a new or
// moved one shifts the values after it.
typedef struct rmw_qos_profile_s
{
  rmw_qos_history_policy_t history;
  // Counts samples and matters only with KEEP_LAST history.
  size_t depth;
  rmw_qos_reliability_policy_t reliability;
  rmw_qos_durability_policy_t durability;
  rmw_time_t deadline;
  rmw_time_t lifespan;
  rmw_qos_liveliness_policy_t liveliness;
  rmw_time_t liveliness_lease_duration;
  bool avoid_ros_namespace_conventions;
} rmw_qos_profile_t;

typedef struct rmw_request_id_s
{
  // Sequence numbers are counted per writer, so a request is identified only by both members
  // together.
  int8_t writer_guid[16];
  int64_t sequence_number;
} rmw_request_id_t;

#endif  // NQ_PLATFORM_ROS2_RCLCPP_RMW_TYPES_H
