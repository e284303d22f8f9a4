// nq_hardware/ArmCommandController: the arm's own commands as services while every other
// controller runs (clear a stop, stop now, zero the force sensor, choose the tool frame, set an
// output, the collision stage, the joints' enable), and the arm's state in words on ~/state.
//
// A service hands its request to update() through atomics; update() writes it to the component's
// arm_request command interfaces, whose device thread sends it to the arm and answers through the
// state interfaces. The service waits for that answer off the loop, with a bound; update() never
// waits, locks or allocates. One request at a time per arm: another is refused while one runs.
#ifndef NQ_HARDWARE_ARM_COMMAND_CONTROLLER_HPP
#define NQ_HARDWARE_ARM_COMMAND_CONTROLLER_HPP

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <controller_interface/controller_interface.hpp>
#include <rclcpp/rclcpp.hpp>
#include <realtime_tools/realtime_publisher.hpp>
#include <std_srvs/srv/set_bool.hpp>
#include <std_srvs/srv/trigger.hpp>

#include "nq_control_msgs/msg/arm_state.hpp"
#include "nq_control_msgs/srv/set_collision_stage.hpp"
#include "nq_control_msgs/srv/set_output.hpp"
#include "nq_control_msgs/srv/set_tool_frame.hpp"
#include "nq_hardware/arm_request.hpp"

namespace nq_hardware {

class ArmCommandController : public controller_interface::ControllerInterface {
public:
    controller_interface::CallbackReturn on_init() override;
    controller_interface::InterfaceConfiguration command_interface_configuration() const override;
    controller_interface::InterfaceConfiguration state_interface_configuration() const override;
    controller_interface::CallbackReturn on_configure(const rclcpp_lifecycle::State& previous_state) override;
    controller_interface::CallbackReturn on_activate(const rclcpp_lifecycle::State& previous_state) override;
    controller_interface::CallbackReturn on_deactivate(const rclcpp_lifecycle::State& previous_state) override;
    controller_interface::return_type update(const rclcpp::Time& time, const rclcpp::Duration& period) override;

private:
    struct Answer {
        bool success;
        std::string message;
    };
    // Hands the request to the loop and waits for the component's answer.
    Answer ask(RequestKind kind, const double (&values)[kRequestValues], const std::string& what);
    Answer clear_errors();
    // Fills the state message in place (its strings and lists keep the room reserved at configure).
    void fill_state(nq_control_msgs::msg::ArmState& m, const rclcpp::Time& time) const;
    std::string stop_description() const;

    // Parameters, fixed at configure.
    std::string prefix_;
    double answer_timeout_s_ = 5.0;
    double clear_timeout_s_ = 3.0;

    // Services' side.
    std::mutex one_at_a_time_;
    double next_id_ = 0;

    // From the services to update(): odd while a request is written.
    std::atomic<uint64_t> request_seq_{0};
    std::atomic<double> request_id_{0};
    std::atomic<int> request_kind_{0};
    std::atomic<double> request_values_[kRequestValues] = {};
    uint64_t written_seq_ = 0;  // update()'s: the request last written to the interfaces

    // From update() to the services and the state topic.
    std::atomic<bool> active_{false};
    std::atomic<double> answered_{0}, result_{0};
    std::atomic<double> status_{-1}, error_count_{0}, stopped_{0};
    std::atomic<double> errors_[4] = {};
    std::atomic<double> tool_frame_[2] = {};

    rclcpp::CallbackGroup::SharedPtr services_group_;
    std::vector<rclcpp::ServiceBase::SharedPtr> services_;
    rclcpp::Publisher<nq_control_msgs::msg::ArmState>::SharedPtr state_publisher_;
    // Published from update(): a timer of the controller's node would outlive the plugin's library in
    // the manager's executor at shutdown.
    std::unique_ptr<realtime_tools::RealtimePublisher<nq_control_msgs::msg::ArmState>> realtime_state_;
    double state_period_s_ = 0.1;
    double since_state_s_ = 0;
};

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_ARM_COMMAND_CONTROLLER_HPP
