/*
 * Prints and creates goal ids and runs the goal state machine. The machine is a table lookup:
 * next_goal_status searches kTransitions for the current status and event, and either returns the
 * new status or fails with a message built from the two name functions. It stores nothing itself,
 * so callers must write the returned status back to their own record.
 */
#include <cstdio>
#include <random>
#include <string>

#include "rclcpp/detail/rcl_failure.hpp"
#include "rclcpp/exceptions.hpp"
#include "rclcpp_action/types.hpp"

namespace rclcpp_action
{

std::string to_string(const GoalUUID & goal_id)
{
  std::string out;
  // Room for two hex digits and the terminating null. A byte of 10 gives "0a", and the 16 bytes of
  // an id give 32 digits without dashes.
  char byte[3];
  for (auto b : goal_id) {
    std::snprintf(byte, sizeof(byte), "%02x", b);
    out += byte;
  }
  return out;
}

namespace detail
{
namespace
{
using Status = action_msgs::msg::GoalStatus;

const char * status_name(int8_t status)
{
  switch (status) {
    case Status::STATUS_ACCEPTED:
      return "ACCEPTED";
    case Status::STATUS_EXECUTING:
      return "EXECUTING";
    case Status::STATUS_CANCELING:
      return "CANCELING";
    case Status::STATUS_SUCCEEDED:
      return "SUCCEEDED";
    case Status::STATUS_CANCELED:
      return "CANCELED";
    case Status::STATUS_ABORTED:
      return "ABORTED";
  }
  return "UNKNOWN";
}

const char * event_name(GoalEvent event)
{
  switch (event) {
    case GoalEvent::EXECUTE:
      return "EXECUTE";
    case GoalEvent::CANCEL_GOAL:
      return "CANCEL_GOAL";
    case GoalEvent::SUCCEED:
      return "SUCCEED";
    case GoalEvent::ABORT:
      return "ABORT";
    case GoalEvent::CANCELED:
      return "CANCELED";
  }
  return "?";
}

struct Transition
{
  int8_t from;
  GoalEvent event;
  int8_t to;
};

// Every transition the goal state machine allows; anything else is refused.
constexpr Transition kTransitions[] = {
  {Status::STATUS_ACCEPTED, GoalEvent::EXECUTE, Status::STATUS_EXECUTING},
  {Status::STATUS_ACCEPTED, GoalEvent::CANCEL_GOAL, Status::STATUS_CANCELING},
  {Status::STATUS_EXECUTING, GoalEvent::CANCEL_GOAL, Status::STATUS_CANCELING},
  {Status::STATUS_EXECUTING, GoalEvent::SUCCEED, Status::STATUS_SUCCEEDED},
  {Status::STATUS_EXECUTING, GoalEvent::ABORT, Status::STATUS_ABORTED},
  {Status::STATUS_CANCELING, GoalEvent::SUCCEED, Status::STATUS_SUCCEEDED},
  {Status::STATUS_CANCELING, GoalEvent::ABORT, Status::STATUS_ABORTED},
  {Status::STATUS_CANCELING, GoalEvent::CANCELED, Status::STATUS_CANCELED},
};
}  // namespace

int8_t next_goal_status(int8_t status, GoalEvent event)
{
  // A goal being executed cannot go straight to CANCELED: that pair has no row, so CANCEL_GOAL
  // must come first. Terminal statuses have no rows at all, so an ended goal refuses every event.
  for (const auto & t : kTransitions) {
    if (t.from == status && t.event == event) {
      return t.to;
    }
  }
  // Must not return, as no status is left to give back. Callers that assign the result therefore
  // keep their old status when a transition is refused.
  NQ_RCL_FAIL(
    RCL_RET_ERROR, "",
    std::string("goal_handle attempted invalid transition from state ") + status_name(status) +
      " with event " + event_name(event));
}

bool is_terminal_status(int8_t status)
{
  return status == Status::STATUS_SUCCEEDED || status == Status::STATUS_CANCELED ||
         status == Status::STATUS_ABORTED;
}

GoalUUID random_goal_uuid()
{
  // One engine per thread, because an engine changes with each draw and sharing it would need a
  // lock.
  thread_local std::mt19937_64 engine{std::random_device{}()};
  GoalUUID uuid;
  for (auto & b : uuid) {
    // Keeps the low 8 bits of each 64-bit draw.
    b = static_cast<uint8_t>(engine());
  }
  return uuid;
}

}  // namespace detail
}  // namespace rclcpp_action
