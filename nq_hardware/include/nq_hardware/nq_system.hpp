// nq_hardware/NqSystem: the arm as a ros2_control system component. Each joint of the
// description takes a position command and gives its position and velocity. read() and write()
// run on controller_manager's real-time loop: neither allocates, waits or logs in a cycle that
// goes well; on_error, which runs on that loop too, and deactivation leave the connection's stop
// and close to a thread of their own.
#ifndef NQ_HARDWARE_NQ_SYSTEM_HPP
#define NQ_HARDWARE_NQ_SYSTEM_HPP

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

namespace nq_hardware {

class ArmLink;
class PushReceiver;
struct Description;

class NqSystem : public hardware_interface::SystemInterface {
public:
    NqSystem();
    ~NqSystem() override;

    hardware_interface::CallbackReturn on_init(const hardware_interface::HardwareInfo& info) override;
    hardware_interface::CallbackReturn on_configure(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_activate(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_deactivate(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_cleanup(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_shutdown(const rclcpp_lifecycle::State& previous_state) override;
    hardware_interface::CallbackReturn on_error(const rclcpp_lifecycle::State& previous_state) override;

    std::vector<hardware_interface::StateInterface> export_state_interfaces() override;
    std::vector<hardware_interface::CommandInterface> export_command_interfaces() override;
    hardware_interface::return_type prepare_command_mode_switch(
        const std::vector<std::string>& start_interfaces, const std::vector<std::string>& stop_interfaces) override;

    hardware_interface::return_type read(const rclcpp::Time& time, const rclcpp::Duration& period) override;
    hardware_interface::return_type write(const rclcpp::Time& time, const rclcpp::Duration& period) override;

private:
    // Tries to connect until the description's connect_timeout, one line per failed attempt.
    hardware_interface::CallbackReturn connect();
    // One attempt: "" when connected with a current pushed state, else the line why not.
    std::string connect_once();
    // Hands the connection to closing_, which stops the arm, switches the push back and closes
    // it, logging a failure; the caller does not wait for the controller.
    void disconnect();
    // Waits for the previous connection's close: the next connection's push settings come
    // after its own.
    void finish_closing();
    bool wait_for_first_state();
    bool fresh_state(int64_t now_ns);
    // The one line of a lost arm: what happened, what the component did, how to recover.
    void report_loss(const std::string& what);
    // Whether the command of joint j may be sent; logs the first refusal of a run of them.
    bool within_reach(std::size_t j, double command, double cycle_s, int64_t now_ns);

    std::unique_ptr<Description> description_;
    std::unique_ptr<ArmLink> link_;
    std::unique_ptr<PushReceiver> receiver_;
    // Fixed from on_init on: the exported interfaces point into them.
    std::vector<double> position_;  // rad
    std::vector<double> velocity_;  // rad/s
    std::vector<double> command_;   // rad
    int64_t window_ns_ = 0;         // how long a pushed state stays current
    uint64_t last_count_ = 0;       // the push read() last took
    int64_t last_arrival_ns_ = 0;
    bool streaming_ = false;
    bool failed_ = false;         // a failure was logged; read() and write() report it until a new start
    bool held_reported_ = false;  // a refused set-point was logged; reset by the next one sent
    std::thread closing_;
};

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_NQ_SYSTEM_HPP
