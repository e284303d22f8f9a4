// nq_hardware/NqSystem: the arm as a ros2_control system component. Each joint of the
// description takes a position command and gives its position and velocity. read() and write()
// run on controller_manager's real-time loop: neither allocates, waits or logs in a cycle that
// goes well. Every call into the library (connect, set-point, stop, close) runs on the
// component's own link thread: the loop and the lifecycle callbacks, which run under the
// resource manager's lock that every component's cycle takes, only hand it requests.
#ifndef NQ_HARDWARE_NQ_SYSTEM_HPP
#define NQ_HARDWARE_NQ_SYSTEM_HPP

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <hardware_interface/handle.hpp>
#include <hardware_interface/hardware_info.hpp>
#include <hardware_interface/system_interface.hpp>
#include <hardware_interface/types/hardware_interface_return_values.hpp>
#include <rclcpp/time.hpp>
#include <rclcpp_lifecycle/state.hpp>

#include "nq_hardware/ros2_control_line.hpp"

namespace nq_hardware {

class ArmLink;
class DeviceLink;
class PushReceiver;
struct Description;

class NqSystem : public hardware_interface::SystemInterface {
public:
    NqSystem();
    ~NqSystem() override;

#ifdef NQ_HARDWARE_OWNED_HANDLES
    hardware_interface::CallbackReturn on_init(
        const hardware_interface::HardwareComponentInterfaceParams& params) override;
#else
    hardware_interface::CallbackReturn on_init(const hardware_interface::HardwareInfo& info) override;
#endif
    hardware_interface::CallbackReturn on_configure(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_activate(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_deactivate(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_cleanup(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_shutdown(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_error(const rclcpp_lifecycle::State& previous_state) override;

#ifndef NQ_HARDWARE_OWNED_HANDLES
    std::vector<hardware_interface::StateInterface> export_state_interfaces() override;
    std::vector<hardware_interface::CommandInterface> export_command_interfaces() override;
#endif
    hardware_interface::return_type prepare_command_mode_switch(
        const std::vector<std::string>& start_interfaces, const std::vector<std::string>& stop_interfaces) override;

    hardware_interface::return_type read(const rclcpp::Time& time, const rclcpp::Duration& period) override;
    hardware_interface::return_type write(const rclcpp::Time& time, const rclcpp::Duration& period) override;

private:
    // What on_init does with the description, whichever way it came.
    hardware_interface::CallbackReturn start(const hardware_interface::HardwareInfo& info);
    // Where the framework keeps the interfaces' values, it is handed position_ and velocity_ after
    // they change, and command_ is taken from it before it is used.
    void share_state();
    void share_extra_state();
    void take_commands();
    void hold_commands();

    // The link thread: connects while the component is configured, sends the latest set-point,
    // the stop and the close, and never runs on the loop's thread.
    void link_loop();
    // One attempt: "" when connected with a current pushed state, else the line why not.
    std::string connect_once();
    bool wait_for_first_state();
    void close_link();
    void wake();
    // Asks the link thread to stop the arm, switch the push back and close.
    void request_close();

    bool fresh_state(int64_t now_ns);
    // The arm's other interfaces (sensor, I/O, status, gripper, the joints' currents ...) from the
    // latest push and poll, and their commands handed to the device thread when they change.
    void share_extras(int64_t now_ns);
    // Whether any was handed; requests_only: only the arm's requests (the component does not
    // stream: the device thread answers them, refusing while the arm is not connected).
    bool hand_extra_commands(bool requests_only = false);
    void hand_request(std::size_t id_slot);
    // Whether the arm reports a stop (an error code, a disabled joint); logs each change once.
    void watch_stop();
    // The one line of a lost arm: what happened, what the component did, how to recover.
    void report_loss(const std::string& what);
    // Whether command c of joint j may follow reference (the last set-point, or the measured
    // position after a gap); logs the first refusal of a run of them.
    bool within_reach(std::size_t j, double c, double reference, double cycle_s);

    std::unique_ptr<Description> description_;
    std::unique_ptr<PushReceiver> receiver_;  // from on_init on: read() takes its state
    // Fixed from on_init on: the exported interfaces point into them.
    std::vector<double> position_;  // rad
    std::vector<double> velocity_;  // rad/s
    std::vector<double> command_;   // rad
    // The loop's side, also touched by the lifecycle callbacks (which never run beside it).
    std::vector<double> sent_;  // rad, the last set-point handed to the link thread
    bool continuous_ = false;   // the previous cycle handed one: the next follows it
    bool tracking_ = false;     // the previous cycle handed the command itself, not a hold
    int64_t handed_ns_ = 0;     // steady clock when the previous set-point was handed
    int64_t window_ns_ = 0;     // how long a pushed state stays current
    uint64_t last_count_ = 0;   // the push read() last took
    int64_t last_arrival_ns_ = 0;
    bool velocity_known_ = false;  // last_* are of this connection: velocities may come from them
    bool streaming_ = false;
    bool activated_before_ = false;
    bool failed_ = false;         // a failure was logged; read() and write() report it until a new start
    bool held_reported_ = false;  // a held set-point was logged; reset by the next command that goes
    int64_t configured_ns_ = 0;

    // Between the loop's side and the link thread: atomics and a semaphore, nothing that waits.
    std::atomic<uint32_t> wakes_{0};  // a futex word: the link thread sleeps on it
    std::atomic<bool> quit_{false};
    std::atomic<bool> want_connected_{false};
    std::atomic<uint32_t> close_requests_{0};
    std::atomic<uint32_t> stop_requests_{0};
    std::atomic<bool> connected_{false};
    // When the current connection began: a push that came before it is another connection's (a
    // controller since restarted, its arm elsewhere).
    std::atomic<int64_t> connection_start_ns_{0};
    std::atomic<int> lost_status_{0};         // a set-point's send failed with this status
    std::atomic<uint64_t> set_point_seq_{0};  // odd while set_point_ is written
    std::atomic<float> set_point_[7] = {};    // degrees
    std::unique_ptr<ArmLink> link_;           // the link thread's only
    std::unique_ptr<DeviceLink> devices_;     // polls and commands the gripper and the I/O
    // Fixed from on_init on, like position_: the values of the interface table's slots.
    std::vector<double> extra_state_;
    std::vector<double> extra_command_;
    std::vector<double> handed_;       // the loop's: the command value each slot last handed over
    std::vector<float> pushed_extra_;  // the latest push's other values; NaN before the first
    std::vector<char> extra_fresh_;    // the loop's: slot k's command was read in this cycle
    bool arm_stopped_ = false;
    bool stop_requested_ = false;  // the stop request holds the arm until the next clear
    std::thread link_thread_;
#ifdef NQ_HARDWARE_OWNED_HANDLES
    // The framework's handles of position_, velocity_ and command_, found once they are exported.
    std::vector<hardware_interface::StateInterface::SharedPtr> position_handles_, velocity_handles_;
    std::vector<hardware_interface::CommandInterface::SharedPtr> command_handles_;
    std::vector<hardware_interface::StateInterface::SharedPtr> extra_state_handles_;
    std::vector<hardware_interface::CommandInterface::SharedPtr> extra_command_handles_;
    std::vector<double> extra_shared_;  // what each extra state handle last took
    std::vector<char> extra_unshared_;  // its handle has not taken extra_state_[k] yet
#endif
};

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_NQ_SYSTEM_HPP
