// A controller-manager loop for tests: system components, each driven through its lifecycle as
// Humble's hardware_interface::System drives it, and cycles of read -> update -> write at a fixed
// rate as controller_manager runs them, every component of the loop on the one calling thread.
//
//   - Each transition runs only from the state Humble allows it from (configure from
//     unconfigured, activate from inactive, ...); from any other state it calls nothing and
//     the state stays. Results map to states as in Humble: on_init SUCCESS gives unconfigured
//     and anything else finalized; FAILURE keeps the state the transition started from (for
//     cleanup and shutdown it is an error); ERROR runs on_error, which gives unconfigured on
//     SUCCESS and finalized otherwise.
//   - The interfaces are exported once, after on_init succeeded, and reached by name
//     ("joint1/position").
//   - run() calls read() and write() only while the component is inactive or active. A read()
//     or write() that returns ERROR runs on_error at once, on the loop's thread inside that
//     read() or write() call as Humble's System does, and takes the component out of the loop:
//     it is not read or written again until configured again. The other components of the
//     loop go on.
#ifndef NQ_PLATFORM_ROS2_CONTROL_LOOP_H
#define NQ_PLATFORM_ROS2_CONTROL_LOOP_H

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <hardware_interface/system_interface.hpp>

namespace nq::ros2
{

class ControlLoop
{
public:
  using Clock = std::chrono::steady_clock;

  explicit ControlLoop(std::shared_ptr<hardware_interface::SystemInterface> component);

  // Each returns the lifecycle state id after it (lifecycle_msgs/msg/State).
  uint8_t initialize(const hardware_interface::HardwareInfo & info);
  uint8_t configure();
  uint8_t activate();
  uint8_t deactivate();
  uint8_t cleanup();
  uint8_t shutdown();
  uint8_t state() const { return component_->get_state().id(); }

  // What a controller's activation does to the interfaces it claims.
  hardware_interface::return_type claim(const std::vector<std::string> & command_interfaces);

  double state_value(const std::string & name) const;
  double command(const std::string & name) const;
  void set_command(const std::string & name, double value);
  std::vector<std::string> state_names() const;
  std::vector<std::string> command_names() const;

  // The controllers' part of a cycle, between read() and write(); cycle counts from 0.
  using Update = std::function<void(ControlLoop &, int cycle)>;
  // Runs up to `cycles` cycles at rate_hz, each on an absolute deadline (a late cycle starts
  // at once, with no catch-up burst); ends early once the component is taken out. Returns
  // the cycles run.
  int run(int cycles, const Update & update, int rate_hz = 200);
  // When the component was last taken out, if it was.
  std::optional<Clock::time_point> taken_out_at() const { return taken_out_at_; }

  // Several components in one loop, as one controller_manager runs them: each cycle reads
  // every component, runs update once, then writes every component, all on the calling
  // thread. Runs `cycles` cycles, or fewer once every component was taken out.
  struct Cycles
  {
    int run = 0;
    Clock::duration longest{};  // the longest cycle's read, update and write together
  };
  using Update_all = std::function<void(int cycle)>;
  static Cycles run_together(
    const std::vector<ControlLoop *> & loops, int cycles, const Update_all & update,
    int rate_hz = 200);

private:
  uint8_t transition(
    uint8_t from, const std::function<hardware_interface::CallbackReturn()> & call, uint8_t success,
    uint8_t failure);
  uint8_t error();
  void set(uint8_t id);
  bool running() const;
  // read() or write() of one cycle, when the component runs: an ERROR runs on_error at once
  // and takes the component out.
  using Part = hardware_interface::return_type (hardware_interface::SystemInterface::*)(
    const rclcpp::Time &, const rclcpp::Duration &);
  void call(Part part, const rclcpp::Time & now, const rclcpp::Duration & period);

  std::shared_ptr<hardware_interface::SystemInterface> component_;
  std::map<std::string, hardware_interface::StateInterface> states_;
  std::map<std::string, hardware_interface::CommandInterface> commands_;
  std::optional<Clock::time_point> taken_out_at_;
  bool out_ = false;  // taken out, until configured again
};

}  // namespace nq::ros2

#endif  // NQ_PLATFORM_ROS2_CONTROL_LOOP_H
