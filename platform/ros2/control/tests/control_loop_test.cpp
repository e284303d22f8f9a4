// The test loop drives a component through Humble's lifecycle and cycles as controller_manager
// does: transitions only from their own state, read -> update -> write, out on ERROR.
#include <gtest/gtest.h>

#include <lifecycle_msgs/msg/state.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_loop.h"

namespace
{

using hardware_interface::CallbackReturn;
using hardware_interface::return_type;
using lifecycle_msgs::msg::State;
using nq::ros2::ControlLoop;

// Records every call; each callback answers what the test set.
struct Recorder : hardware_interface::SystemInterface
{
  std::vector<std::string> calls;
  // Given by on_init and by the callbacks that go through note(). It is read at the time of the
  // call, so a test can change it between two transitions.
  CallbackReturn answer = CallbackReturn::SUCCESS;
  // Kept apart from `answer`, so a test can make a transition fail while on_error still succeeds.
  CallbackReturn error_answer = CallbackReturn::SUCCESS;
  return_type read_answer = return_type::OK;
  double value = 0;
  // Holds the id of no thread until on_error has run.
  std::thread::id error_thread;
  // Where the calls of several components are recorded in their order, as tag.call.
  std::vector<std::string> * loop_calls = nullptr;
  std::string tag;

  void record(const std::string & call)
  {
    // The own list has bare names and the shared one tagged names, so "read" of the component
    // tagged "a" appears there as "a.read".
    calls.push_back(call);
    if (loop_calls) loop_calls->push_back(tag + "." + call);
  }

  CallbackReturn on_init(const hardware_interface::HardwareInfo & info) override
  {
    record("init");
    // The base class gets the info, but its result is dropped: the test's answer alone decides how
    // init ends.
    SystemInterface::on_init(info);
    return answer;
  }
  CallbackReturn on_configure(const rclcpp_lifecycle::State &) override
  {
    return note("configure");
  }
  CallbackReturn on_cleanup(const rclcpp_lifecycle::State &) override { return note("cleanup"); }
  CallbackReturn on_shutdown(const rclcpp_lifecycle::State &) override { return note("shutdown"); }
  CallbackReturn on_activate(const rclcpp_lifecycle::State &) override { return note("activate"); }
  CallbackReturn on_deactivate(const rclcpp_lifecycle::State &) override
  {
    return note("deactivate");
  }
  CallbackReturn on_error(const rclcpp_lifecycle::State &) override
  {
    record("error");
    error_thread = std::this_thread::get_id();
    return error_answer;
  }
  std::vector<hardware_interface::StateInterface> export_state_interfaces() override
  {
    std::vector<hardware_interface::StateInterface> out;
    // The state and command interfaces both point at `value`, so a written command would read back
    // as the state. The component must outlive the handles that hold this pointer.
    out.emplace_back("joint1", "position", &value);
    return out;
  }
  std::vector<hardware_interface::CommandInterface> export_command_interfaces() override
  {
    std::vector<hardware_interface::CommandInterface> out;
    out.emplace_back("joint1", "position", &value);
    return out;
  }
  return_type read(const rclcpp::Time &, const rclcpp::Duration &) override
  {
    record("read");
    return read_answer;
  }
  return_type write(const rclcpp::Time &, const rclcpp::Duration &) override
  {
    record("write");
    // Always OK, so an error in a cycle of these tests comes from read().
    return return_type::OK;
  }
  CallbackReturn note(const char * call)
  {
    record(call);
    return answer;
  }
};

class ControlLoopTest : public ::testing::Test
{
protected:
  // Declared before `loop`, because members are initialised in this order and the loop is built
  // from the component. GoogleTest makes a new fixture, and so a new recorder, for each test.
  std::shared_ptr<Recorder> component = std::make_shared<Recorder>();
  ControlLoop loop{component};
};

// A transition asked for in the wrong state must return the current state and leave the component
// uncalled. Of the 14 requests here 8 are of that kind, so the recorder must end with 6 calls.
TEST_F(ControlLoopTest, TransitionsRunOnlyFromTheirOwnState)
{
  EXPECT_EQ(loop.configure(), State::PRIMARY_STATE_UNKNOWN);  // before init
  EXPECT_EQ(loop.initialize({}), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.initialize({}), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.activate(), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.deactivate(), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.cleanup(), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
  EXPECT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
  EXPECT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
  // Cleanup is refused while active; the component has to be deactivated first, as the next two
  // lines do.
  EXPECT_EQ(loop.cleanup(), State::PRIMARY_STATE_ACTIVE);
  EXPECT_EQ(loop.deactivate(), State::PRIMARY_STATE_INACTIVE);
  EXPECT_EQ(loop.cleanup(), State::PRIMARY_STATE_UNCONFIGURED);
  EXPECT_EQ(loop.shutdown(), State::PRIMARY_STATE_FINALIZED);
  EXPECT_EQ(loop.shutdown(), State::PRIMARY_STATE_FINALIZED);
  EXPECT_EQ(
    component->calls, (std::vector<std::string>{
                        "init", "configure", "activate", "deactivate", "cleanup", "shutdown"}));
  // The component's own state has to agree with what the loop returned.
  EXPECT_EQ(component->get_state().label(), "finalized");
}

TEST_F(ControlLoopTest, ResultsGiveHumblesStates)
{
  component->answer = CallbackReturn::ERROR;
  // An error from on_init ends in the finalized state, so the other results need a new component
  // and loop.
  EXPECT_EQ(loop.initialize({}), State::PRIMARY_STATE_FINALIZED);

  auto again = std::make_shared<Recorder>();
  ControlLoop second(again);
  ASSERT_EQ(second.initialize({}), State::PRIMARY_STATE_UNCONFIGURED);
  ASSERT_EQ(second.configure(), State::PRIMARY_STATE_INACTIVE);
  again->answer = CallbackReturn::FAILURE;
  EXPECT_EQ(second.activate(), State::PRIMARY_STATE_INACTIVE);  // a failure stays
  // on_error still answers SUCCESS, which is why the component lands in unconfigured. The recorded
  // calls are then init, configure, activate, activate, error.
  again->answer = CallbackReturn::ERROR;
  EXPECT_EQ(second.activate(), State::PRIMARY_STATE_UNCONFIGURED);  // an error runs on_error
  EXPECT_EQ(again->calls.back(), "error");
}

TEST_F(ControlLoopTest, CyclesReadUpdateWriteAndAnErrorTakesTheComponentOut)
{
  ASSERT_EQ(loop.initialize({}), State::PRIMARY_STATE_UNCONFIGURED);
  int updates = 0;
  EXPECT_EQ(loop.run(2, [&](ControlLoop &, int) { ++updates; }), 2);  // unconfigured: update only
  EXPECT_EQ(component->calls, (std::vector<std::string>{"init"}));
  ASSERT_EQ(loop.configure(), State::PRIMARY_STATE_INACTIVE);
  ASSERT_EQ(loop.activate(), State::PRIMARY_STATE_ACTIVE);
  // Drops the transition calls, so the comparison below sees the cycles alone.
  component->calls.clear();
  // The update writes into the component's own list, which makes its place between read and write
  // visible.
  EXPECT_EQ(loop.run(2, [&](ControlLoop &, int) { component->calls.push_back("update"); }), 2);
  EXPECT_EQ(
    component->calls,
    (std::vector<std::string>{"read", "update", "write", "read", "update", "write"}));
  component->calls.clear();
  component->read_answer = return_type::ERROR;
  // Of the ten cycles asked for, the first one counts and is the last: read answers ERROR,
  // on_error runs, and neither a write nor another read follows. The result is therefore 1.
  EXPECT_EQ(loop.run(10, nullptr), 1);
  EXPECT_TRUE(loop.taken_out_at().has_value());
  EXPECT_EQ(loop.state(), State::PRIMARY_STATE_UNCONFIGURED);
  // The component was also unconfigured in the first run of this test, which gave 2. The 0 here
  // shows that having been taken out, and not the state, stops the loop.
  EXPECT_EQ(loop.run(10, nullptr), 0);
  EXPECT_EQ(component->calls, (std::vector<std::string>{"read", "error"}));
}

TEST(ControlLoopTogether, AnErrorRunsOnErrorOnTheLoopThreadInsideItsCycleAndTheOthersGoOn)
{
  auto failing = std::make_shared<Recorder>();
  auto other = std::make_shared<Recorder>();
  ControlLoop a(failing);
  ControlLoop b(other);
  // Both components are brought to active before the shared list is attached, so that list begins
  // with the first cycle.
  for (ControlLoop * l : {&a, &b}) {
    ASSERT_EQ(l->initialize({}), State::PRIMARY_STATE_UNCONFIGURED);
    ASSERT_EQ(l->configure(), State::PRIMARY_STATE_INACTIVE);
    ASSERT_EQ(l->activate(), State::PRIMARY_STATE_ACTIVE);
  }
  std::vector<std::string> calls;
  failing->loop_calls = other->loop_calls = &calls;
  failing->tag = "a";
  other->tag = "b";
  // Set after the transitions, and for one component only, so the other shows whether the cycles
  // go on without it.
  failing->read_answer = return_type::ERROR;
  std::thread::id loop_thread;
  // A thread of its own lets the test tell the loop's thread from the test's. The id and the
  // shared list are written there and read here only after join(), which orders the accesses.
  std::thread runner([&] {
    loop_thread = std::this_thread::get_id();
    // One update serves both loops in a cycle. The first cycle gives a.read, a.error, b.read,
    // update, b.write; the remaining two give b.read, update, b.write each, so 5 + 3 + 3 = 11
    // entries are expected.
    ControlLoop::run_together({&a, &b}, 3, [&](int) { calls.push_back("update"); });
  });
  runner.join();
  EXPECT_EQ(failing->error_thread, loop_thread);
  EXPECT_EQ(a.state(), State::PRIMARY_STATE_UNCONFIGURED);
  // on_error inside the failing read(), before the next component is read.
  EXPECT_EQ(
    calls, (std::vector<std::string>{
             "a.read", "a.error", "b.read", "update", "b.write", "b.read", "update", "b.write",
             "b.read", "update", "b.write"}));
}

}  // namespace
