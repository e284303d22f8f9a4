/*
 * Drives hardware components through lifecycle steps and timed cycles of read, update and write.
 * The lifecycle steps after initialize go through transition, which checks the starting state,
 * runs the callback and maps its result, while the component itself holds the state. A successful
 * initialize must come first, because it fills the maps in which interfaces are looked up by name.
 * In a cycle, call sets out_ when a part returns ERROR, which stops further reads and writes until
 * configure clears it. No locks are taken, so one loop must not be used from several threads at
 * once.
 */
#include "control_loop.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include <lifecycle_msgs/msg/state.hpp>

namespace nq::ros2
{

namespace
{

using hardware_interface::CallbackReturn;
using hardware_interface::return_type;
using lifecycle_msgs::msg::State;
namespace names = hardware_interface::lifecycle_state_names;

const char * label(uint8_t id)
{
  switch (id) {
    case State::PRIMARY_STATE_UNCONFIGURED:
      return names::UNCONFIGURED;
    case State::PRIMARY_STATE_INACTIVE:
      return names::INACTIVE;
    case State::PRIMARY_STATE_ACTIVE:
      return names::ACTIVE;
    case State::PRIMARY_STATE_FINALIZED:
      return names::FINALIZED;
    default:
      return names::UNKNOWN;
  }
}

// Works for const and mutable maps alike, returning a reference of matching constness. An unknown
// name throws instead of adding an entry.
template<class Map>
auto & find(Map & map, const std::string & name)
{
  const auto it = map.find(name);
  if (it == map.end()) throw std::out_of_range("no interface " + name);
  return it->second;
}

}  // namespace

ControlLoop::ControlLoop(std::shared_ptr<hardware_interface::SystemInterface> component)
: component_(std::move(component))
{
}

void ControlLoop::set(uint8_t id) { component_->set_state(rclcpp_lifecycle::State(id, label(id))); }

uint8_t ControlLoop::initialize(const hardware_interface::HardwareInfo & info)
{
  // A repeated call returns here, so on_init and the exports are not run again.
  if (state() != State::PRIMARY_STATE_UNKNOWN) return state();
  if (component_->on_init(info) != CallbackReturn::SUCCESS) {
    set(State::PRIMARY_STATE_FINALIZED);
    return state();
  }
  set(State::PRIMARY_STATE_UNCONFIGURED);
  for (auto & s : component_->export_state_interfaces()) {
    const std::string name = s.get_name();
    // emplace keeps the first entry, so a second handle with the same full name is dropped.
    states_.emplace(name, std::move(s));
  }
  for (auto & c : component_->export_command_interfaces()) {
    const std::string name = c.get_name();
    commands_.emplace(name, std::move(c));
  }
  return state();
}

// The failure argument also selects the path: FAILURE keeps the state only if failure equals from,
// and otherwise goes to error(). activate passes inactive for both and stays inactive; cleanup
// starts from inactive but passes finalized, so its FAILURE runs on_error.
uint8_t ControlLoop::transition(
  uint8_t from, const std::function<CallbackReturn()> & call, uint8_t success, uint8_t failure)
{
  if (state() != from) return state();
  switch (call()) {
    case CallbackReturn::SUCCESS:
      set(success);
      break;
    case CallbackReturn::FAILURE:
      if (failure == from) {
        set(failure);
        break;
      }
      return error();
    case CallbackReturn::ERROR:
      return error();
  }
  return state();
}

// on_error still sees the state in which the error arose, because set runs after it returns.
uint8_t ControlLoop::error()
{
  if (state() == State::PRIMARY_STATE_UNKNOWN) return state();
  set(
    component_->on_error(component_->get_state()) == CallbackReturn::SUCCESS
      ? State::PRIMARY_STATE_UNCONFIGURED
      : State::PRIMARY_STATE_FINALIZED);
  return state();
}

uint8_t ControlLoop::configure()
{
  // Configured again, its interfaces are back in the loop.
  if (state() == State::PRIMARY_STATE_UNCONFIGURED) out_ = false;
  // out_ is cleared even if on_configure then fails; running() still blocks read and write, since
  // the state is then neither inactive nor active.
  return transition(
    State::PRIMARY_STATE_UNCONFIGURED,
    [&] { return component_->on_configure(component_->get_state()); },
    State::PRIMARY_STATE_INACTIVE, State::PRIMARY_STATE_UNCONFIGURED);
}

uint8_t ControlLoop::activate()
{
  return transition(
    State::PRIMARY_STATE_INACTIVE, [&] { return component_->on_activate(component_->get_state()); },
    State::PRIMARY_STATE_ACTIVE, State::PRIMARY_STATE_INACTIVE);
}

uint8_t ControlLoop::deactivate()
{
  return transition(
    State::PRIMARY_STATE_ACTIVE, [&] { return component_->on_deactivate(component_->get_state()); },
    State::PRIMARY_STATE_INACTIVE, State::PRIMARY_STATE_ACTIVE);
}

uint8_t ControlLoop::cleanup()
{
  // A failed cleanup is an error in Humble, not a return to inactive.
  return transition(
    State::PRIMARY_STATE_INACTIVE, [&] { return component_->on_cleanup(component_->get_state()); },
    State::PRIMARY_STATE_UNCONFIGURED, State::PRIMARY_STATE_FINALIZED);
}

uint8_t ControlLoop::shutdown()
{
  const uint8_t from = state();
  if (from == State::PRIMARY_STATE_UNKNOWN || from == State::PRIMARY_STATE_FINALIZED) return from;
  // from cannot be unknown at this point, so passing unknown as failure sends a FAILURE to
  // error().
  return transition(
    from, [&] { return component_->on_shutdown(component_->get_state()); },
    State::PRIMARY_STATE_FINALIZED, State::PRIMARY_STATE_UNKNOWN);
}

return_type ControlLoop::claim(const std::vector<std::string> & command_interfaces)
{
  // The lookups are made for their exception: one unknown name throws before the component is
  // asked to prepare anything.
  for (const auto & name : command_interfaces) find(commands_, name);
  if (component_->prepare_command_mode_switch(command_interfaces, {}) != return_type::OK)
    return return_type::ERROR;
  return component_->perform_command_mode_switch(command_interfaces, {});
}

double ControlLoop::state_value(const std::string & name) const
{
  return find(states_, name).get_value();
}
double ControlLoop::command(const std::string & name) const
{
  return find(commands_, name).get_value();
}
void ControlLoop::set_command(const std::string & name, double value)
{
  find(commands_, name).set_value(value);
}

// Names come out in the map's sorted order, not the order of export.
std::vector<std::string> ControlLoop::state_names() const
{
  std::vector<std::string> names;
  for (const auto & [name, _] : states_) names.push_back(name);
  return names;
}

std::vector<std::string> ControlLoop::command_names() const
{
  std::vector<std::string> names;
  for (const auto & [name, _] : commands_) names.push_back(name);
  return names;
}

bool ControlLoop::running() const
{
  const uint8_t id = state();
  return !out_ && (id == State::PRIMARY_STATE_INACTIVE || id == State::PRIMARY_STATE_ACTIVE);
}

// Since running() is tested first, a component whose read() failed is not written in the same
// cycle.
void ControlLoop::call(Part part, const rclcpp::Time & now, const rclcpp::Duration & period)
{
  if (!running() || ((*component_).*part)(now, period) != return_type::ERROR) return;
  out_ = true;
  taken_out_at_ = Clock::now();
  error();
}

int ControlLoop::run(int cycles, const Update & update, int rate_hz)
{
  if (out_) return 0;
  return run_together(
           {this}, cycles,
           [&](int cycle) {
             if (update) update(*this, cycle);
           },
           rate_hz)
    .run;
}

ControlLoop::Cycles ControlLoop::run_together(
  const std::vector<ControlLoop *> & loops, int cycles, const Update_all & update, int rate_hz)
{
  // Integer nanoseconds: 200 Hz gives 5,000,000. rate_hz must be positive, as zero would divide by
  // zero.
  const auto step = std::chrono::nanoseconds(1'000'000'000 / rate_hz);
  // A loop that is not out counts even while unconfigured, so cycles and updates go on without its
  // reads and writes. An empty list gives false and runs no cycle.
  const auto in_loop = [&] {
    for (const ControlLoop * l : loops)
      if (!l->out_) return true;
    return false;
  };
  auto next = Clock::now();
  // The loop has run before: the first cycle's period is a whole one too.
  auto last = next - step;
  Cycles done;
  while (done.run < cycles && in_loop()) {
    const auto start = Clock::now();
    const rclcpp::Time now(
      std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count(),
      RCL_STEADY_TIME);
    // Measured from start to start, so after a late cycle the components get the real elapsed
    // time, not the nominal step.
    const rclcpp::Duration period(start - last);
    for (ControlLoop * l : loops) l->call(&hardware_interface::SystemInterface::read, now, period);
    if (update) update(done.run);
    for (ControlLoop * l : loops) l->call(&hardware_interface::SystemInterface::write, now, period);
    last = start;
    ++done.run;
    const auto after = Clock::now();
    done.longest = std::max(done.longest, after - start);
    // Adding to the old deadline keeps small delays from piling up. With a 5 ms step, a cycle due
    // at 0 that ends at 3 ms sleeps until 5; one that ends at 12 ms moves next to 12, starts the
    // next cycle at once and makes the following deadline 17.
    next += step;
    if (next <= after) {
      next = after;
    } else {
      std::this_thread::sleep_until(next);
    }
  }
  return done;
}

}  // namespace nq::ros2
