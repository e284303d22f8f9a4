/*
 * Turns service calls into requests on the arm component's command interfaces and publishes the
 * arm's state at a set rate. A service callback checks its request, leaves it in atomics under a
 * sequence counter and polls for the answer. update(), on the control loop, copies a complete
 * request to the command interfaces and passes the state interfaces' values back through atomics,
 * so callbacks may sleep while the loop does not wait for them. One request is under way at a
 * time, and its id ties the answer to it. Configuring creates the services and the publisher;
 * requests are accepted only while the controller is active.
 */
#include "arm_command_controller.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include <rclcpp/version.h>

#include "nq_hardware/ros2_control_line.hpp"

namespace nq_hardware {

namespace {

using controller_interface::CallbackReturn;
using controller_interface::interface_configuration_type;
using controller_interface::InterfaceConfiguration;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// How often a waiting service looks at the answer update() passed on.
constexpr auto kAnswerPoll = std::chrono::milliseconds(2);

// The interfaces in the order the controller claims them.
enum Command : std::size_t { kId = 0, kKind, kValue1, kCommands = kValue1 + kRequestValues };
// These positions must match the names in state_interface_configuration(), because update()
// indexes the claimed interfaces by them. kError1 is 6 and stands for four codes in a row, so
// kStopped is 10 and kStates 11.
enum State : std::size_t {
    kAnswered = 0,
    kResult,
    kToolFrame1,
    kToolFrame2,
    kStatus,
    kErrorCount,
    kError1,
    kStopped = kError1 + 4,
    kStates,
};

// The push's arm status words, by their number.
constexpr const char* kStatusWords[] = {"idle",
                                        "move_L",
                                        "move_J",
                                        "move_C",
                                        "move_S",
                                        "move_through_joint",
                                        "move_through_pose",
                                        "move_through_force_pose",
                                        "move_through_current",
                                        "stop",
                                        "slow_stop",
                                        "pause",
                                        "current_drag",
                                        "sensor_drag",
                                        "tech_demonstration"};

// The words "(status 1)" are searched for by the callers that add a hint to a refusal, so changing
// that text silently drops their hints.
std::string result_text(int result) {
    switch (result) {
        case kResultNotConnected: return "the arm is not connected (the component is connecting to it)";
        case kResultRefused: return "the component refused the request";
        case kResultNotReadBack: return "the arm does not report the output at the value asked";
        case 1: return "the arm refused it (status 1)";
        case 5: return "no connection to the arm (status 5)";
        case 7: return "the arm did not answer in time (status 7)";
        case 9:
        case 11: return "the arm's answer was not understood (status " + std::to_string(result) + ")";
        case 18: return "a trajectory file upload is running (status 18)";
        default: return "the library's status " + std::to_string(result);
    }
}

// Where the framework owns the handles a read may yield no value; the caller then gets
// `otherwise`. update() passes the value it last stored, so a missed read leaves the old one
// standing.
double read(const hardware_interface::LoanedStateInterface& i, double otherwise) {
#ifdef NQ_HARDWARE_OWNED_HANDLES
    const std::optional<double> v = i.get_optional();
    return v ? *v : otherwise;
#else
    (void)otherwise;
    return i.get_value();
#endif
}

// False means that the framework did not take the value in this cycle and the caller has to try
// again. With pointer-based interfaces the write has no such outcome, hence the constant true.
bool write(hardware_interface::LoanedCommandInterface& i, double value) {
#ifdef NQ_HARDWARE_OWNED_HANDLES
    return i.set_value(value);
#else
    i.set_value(value);
    return true;
#endif
}

// A value of the interfaces as a whole number; NaN (nothing pushed yet) and the absurd as otherwise.
int whole(double v, int otherwise) { return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : otherwise; }

// Deep enough that a burst of calls is received whole, each then answered (most refused while one
// runs), rather than dropped unanswered by a short queue.
constexpr std::size_t kRequestQueue = 1000;

// Newer rclcpp takes the QoS object itself and older takes the rmw profile, so both branches give
// the service the same queue depth and callback group.
template <class Service, class Node, class Callback>
typename rclcpp::Service<Service>::SharedPtr serve(Node& node, const std::string& name, Callback&& callback,
                                                   rclcpp::CallbackGroup::SharedPtr group) {
    const rclcpp::QoS qos = rclcpp::ServicesQoS().keep_last(kRequestQueue);
#if RCLCPP_VERSION_MAJOR >= 17
    return node->template create_service<Service>(name, std::forward<Callback>(callback), qos, group);
#else
    return node->template create_service<Service>(name, std::forward<Callback>(callback), qos.get_rmw_qos_profile(),
                                                  group);
#endif
}

// A service ~/<name> whose answer is what `act` makes of its request: success, and a message saying why.
template <class Service, class Node, class Act>
rclcpp::ServiceBase::SharedPtr answering(Node& node, const char* name, Act act,
                                         const rclcpp::CallbackGroup::SharedPtr& group) {
    // act is copied into the callback and runs on the executor's thread, so it may block there. It
    // has to return something with success and message, and the response type needs the same two
    // fields.
    return serve<Service>(
        node, std::string("~/") + name,
        [act](const typename Service::Request::SharedPtr request, typename Service::Response::SharedPtr response) {
            const auto answer = act(*request);
            response->success = answer.success;
            response->message = answer.message;
        },
        group);
}

// Keeps the low 16 bits as four hex digits: 21.0 gives "0x0015". A code that is not finite shows
// as "0x0000".
std::string hex(double code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(whole(code, 0)) & 0xffffu);
    return text;
}

}  // namespace

// Only declares the parameters with their defaults; on_configure() reads them and checks their
// ranges, so a changed value takes effect at the next configure.
CallbackReturn ArmCommandController::on_init() {
    auto_declare<std::string>("prefix", "");
    auto_declare<double>("answer_timeout", 5.0);
    auto_declare<double>("clear_timeout", 3.0);
    auto_declare<double>("state_publish_rate", 10.0);
    return CallbackReturn::SUCCESS;
}

// The order is that of the Command enum, which update() uses as indices. prefix_ comes from
// on_configure(): with "left_" the first name is "left_arm_request/id" and the last
// "left_arm_request/value_4".
InterfaceConfiguration ArmCommandController::command_interface_configuration() const {
    const std::string block = prefix_ + "arm_request/";
    std::vector<std::string> names{block + "id", block + "kind"};
    for (int k = 1; k <= kRequestValues; ++k) names.push_back(block + "value_" + std::to_string(k));
    return {interface_configuration_type::INDIVIDUAL, names};
}

InterfaceConfiguration ArmCommandController::state_interface_configuration() const {
    const std::string request = prefix_ + "arm_request/", status = prefix_ + "arm_status/";
    std::vector<std::string> names{request + "answered",     request + "result", request + "tool_frame_1",
                                   request + "tool_frame_2", status + "status",  status + "error_count"};
    for (int k = 1; k <= 4; ++k) names.push_back(status + "error_" + std::to_string(k));
    names.push_back(status + "stopped");
    return {interface_configuration_type::INDIVIDUAL, names};
}

CallbackReturn ArmCommandController::on_configure(const rclcpp_lifecycle::State&) {
    auto node = get_node();
    prefix_ = node->get_parameter("prefix").as_string();
    answer_timeout_s_ = node->get_parameter("answer_timeout").as_double();
    clear_timeout_s_ = node->get_parameter("clear_timeout").as_double();
    const double rate = node->get_parameter("state_publish_rate").as_double();
    const auto refuse = [&](const char* name, double value, const char* wanted) {
        RCLCPP_ERROR(node->get_logger(), "%s: %s:=%g is refused: %s", node->get_name(), name, value, wanted);
        return CallbackReturn::ERROR;
    };
    // Written as a negated "inside the range" so that NaN, for which every comparison is false, is
    // refused as well.
    if (!(answer_timeout_s_ >= 0.1 && answer_timeout_s_ <= 60))
        return refuse("answer_timeout", answer_timeout_s_, "seconds, 0.1 to 60");
    if (!(clear_timeout_s_ >= 0.1 && clear_timeout_s_ <= 60))
        return refuse("clear_timeout", clear_timeout_s_, "seconds, 0.1 to 60");
    if (!(rate >= 0.1 && rate <= 100)) return refuse("state_publish_rate", rate, "Hz, 0.1 to 100");

    // Each service waits for the arm: a group of their own, so that nothing else of the node waits
    // behind one (another request is refused at once while one runs).
    services_.clear();  // a reconfigure's services replace the old ones, never stand beside them
    // Reentrant, so a second call can run while the first still sleeps in ask(). In a mutually
    // exclusive group it would queue behind the first and never meet the immediate refusal.
    services_group_ = node->create_callback_group(rclcpp::CallbackGroupType::Reentrant);
    using nq_control_msgs::srv::SetCollisionStage;
    using nq_control_msgs::srv::SetOutput;
    using nq_control_msgs::srv::SetToolFrame;
    using std_srvs::srv::SetBool;
    using std_srvs::srv::Trigger;
    const auto& group = services_group_;
    services_ = {
        answering<Trigger>(
            node, "clear_errors", [this](const Trigger::Request&) { return clear_errors(); }, group),
        answering<Trigger>(
            node, "stop",
            [this](const Trigger::Request&) {
                // The empty braces make an array of four zeros, which passes the finite check that
                // ask() applies to every kind of request.
                Answer a = ask(RequestKind::kStop, {}, "stop");
                if (a.success)
                    a.message =
                        "the arm is stopped and takes no motion until clear_errors; a running trajectory goal is "
                        "aborted by its path tolerance";
                return a;
            },
            group),
        answering<Trigger>(
            node, "zero_force",
            [this](const Trigger::Request&) { return ask(RequestKind::kZeroForce, {}, "zero the force sensor"); },
            group),
        answering<SetToolFrame>(
            node, "set_tool_frame",
            [this](const SetToolFrame::Request& request) {
                // Checked before encoding because the two values have room for only 12 characters:
                // encode_frame_name() would drop the rest without a word, and the request check
                // sees only numbers.
                if (const std::string why = frame_name_refusal(request.name); !why.empty())
                    return Answer{false, "refused: " + why};
                double values[kRequestValues] = {};
                // Each value takes six characters, the first in the lowest byte: "ab" becomes 97 +
                // 98 * 256 = 25185 in the first value and 0 in the second.
                encode_frame_name(request.name, values);
                Answer a = ask(RequestKind::kToolFrame, values, "choose the tool frame \"" + request.name + "\"");
                // The closing bracket matters: "status 1)" matches the arm's refusal but not
                // "status 11)" or "status 18)".
                if (!a.success && a.message.find("status 1)") != std::string::npos)
                    a.message += ": has the arm a tool frame \"" + request.name + "\"?";
                return a;
            },
            group),
        answering<SetOutput>(
            node, "set_output",
            [this](const SetOutput::Request& request) {
                // The ranges are left to request_refusal() in ask(). Kind 1, channel 2, value 5.0
                // passes as 5 V on an analog output; channel 4 of that kind is refused, since
                // there are three.
                const double values[kRequestValues] = {static_cast<double>(request.kind),
                                                       static_cast<double>(request.channel), request.value, 0};
                return ask(RequestKind::kSetOutput, values, "set the output");
            },
            group),
        answering<SetCollisionStage>(
            node, "set_collision_stage",
            [this](const SetCollisionStage::Request& request) {
                const double values[kRequestValues] = {static_cast<double>(request.stage), 0, 0, 0};
                return ask(RequestKind::kCollisionStage, values, "set the collision stage");
            },
            group),
        answering<SetBool>(
            node, "enable_joints",
            [this](const SetBool::Request& request) {
                const double values[kRequestValues] = {request.data ? 1.0 : 0.0, 0, 0, 0};
                return ask(RequestKind::kEnableJoints, values,
                           request.data ? "enable the joints" : "disable the joints");
            },
            group),
    };

    state_publisher_ = node->create_publisher<nq_control_msgs::msg::ArmState>("~/state", rclcpp::SystemDefaultsQoS());
    realtime_state_ =
        std::make_unique<realtime_tools::RealtimePublisher<nq_control_msgs::msg::ArmState>>(state_publisher_);
    // The publisher's own thread also uses the message, hence the lock. Room is reserved here so
    // that fill_state(), which runs on the control loop, can assign its strings without
    // allocating; the longest status word, "move_through_force_pose", has 23 characters.
    realtime_state_->lock();
    auto& m = realtime_state_->msg_;
    m.header.frame_id.reserve(32);
    m.status_name.reserve(32);
    m.tool_frame.reserve(kFrameNameMax + 1);
    m.error_codes.reserve(4);
    m.error_texts.resize(4);
    for (auto& t : m.error_texts) t.reserve(16);
    m.error_texts.clear();
    realtime_state_->unlock();
    state_period_s_ = 1.0 / rate;
    // Starts as if a full period had passed, so the first update() already tries to publish.
    since_state_s_ = state_period_s_;
    return CallbackReturn::SUCCESS;
}

CallbackReturn ArmCommandController::on_activate(const rclcpp_lifecycle::State&) {
    // A request written before a deactivation is not written again.
    written_seq_ = request_seq_.load(std::memory_order_acquire) & ~uint64_t{1};
    active_.store(true);
    return CallbackReturn::SUCCESS;
}

CallbackReturn ArmCommandController::on_deactivate(const rclcpp_lifecycle::State&) {
    // Also ends a wait in ask(): without update() no answer would be passed on, so the callback
    // gives up at its next poll instead of sitting out the timeout.
    active_.store(false);
    return CallbackReturn::SUCCESS;
}

controller_interface::return_type ArmCommandController::update(const rclcpp::Time& time,
                                                               const rclcpp::Duration& period) {
    const auto& s = state_interfaces_;
    answered_.store(read(s[kAnswered], answered_.load()), std::memory_order_relaxed);
    result_.store(read(s[kResult], result_.load()), std::memory_order_relaxed);
    for (int k = 0; k < 2; ++k) tool_frame_[k].store(read(s[kToolFrame1 + k], tool_frame_[k].load()));
    status_.store(read(s[kStatus], status_.load()), std::memory_order_relaxed);
    error_count_.store(read(s[kErrorCount], error_count_.load()), std::memory_order_relaxed);
    for (int k = 0; k < 4; ++k) errors_[k].store(read(s[kError1 + k], errors_[k].load()), std::memory_order_relaxed);
    // Stored last and with release order, so a thread that loads stopped_ with acquire order also
    // sees error codes at least as new as this flag.
    stopped_.store(read(s[kStopped], stopped_.load()), std::memory_order_release);
    since_state_s_ += period.seconds();
    // trylock() keeps the loop from waiting for the publishing thread. When it fails,
    // since_state_s_ is not reset, so the next cycle tries again at once.
    if (since_state_s_ >= state_period_s_ && realtime_state_ && realtime_state_->trylock()) {
        since_state_s_ = 0;
        fill_state(realtime_state_->msg_, time);
        realtime_state_->unlockAndPublish();
    }

    const uint64_t seq = request_seq_.load(std::memory_order_acquire);
    // Equal means that this request has gone out already; odd means that ask() is still storing
    // its fields. Neither is waited for: the next cycle looks again.
    if (seq == written_seq_ || (seq & 1)) return controller_interface::return_type::OK;
    const double id = request_id_.load(std::memory_order_relaxed);
    const int kind = request_kind_.load(std::memory_order_relaxed);
    double values[kRequestValues];
    for (int k = 0; k < kRequestValues; ++k) values[k] = request_values_[k].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    // The counter is read a second time after the copy. If it moved, the fields may mix two
    // requests, so the copy is thrown away and the next cycle takes the new one.
    if (request_seq_.load(std::memory_order_relaxed) != seq) return controller_interface::return_type::OK;
    // The kind and values first, the id last, all in this cycle; one not taken is written again
    // in the next.
    auto& c = command_interfaces_;
    bool written = write(c[kKind], kind);
    // The write stands before `&& written` so that every value is attempted even after one has
    // failed. The id goes out only if all were taken, because a new id is what tells the component
    // that kind and values are ready.
    for (int k = 0; k < kRequestValues; ++k) written = write(c[kValue1 + k], values[k]) && written;
    if (written && write(c[kId], id)) written_seq_ = seq;
    return controller_interface::return_type::OK;
}

// Runs on a service thread and blocks until update() has passed on the answer with this request's
// id, the timeout ends or the controller is deactivated. The lock is held throughout, which makes
// this the only writer of the request fields.
ArmCommandController::Answer ArmCommandController::ask(RequestKind kind, const double (&values)[kRequestValues],
                                                       const std::string& what) {
    std::unique_lock<std::mutex> one(one_at_a_time_, std::try_to_lock);
    if (!one.owns_lock())
        return {false, "refused: another request of this arm is under way; ask again once it is answered"};
    if (const std::string why = request_refusal(static_cast<int>(kind), values); !why.empty())
        return {false, "refused: " + why};
    if (!active_.load()) return {false, "refused: " + std::string(get_node()->get_name()) + " is not active"};
    const double id = ++next_id_;
    const uint64_t seq = request_seq_.load(std::memory_order_relaxed);
    // Goes odd before the fields change and even after: 4, 5, then 6. The release fence keeps the
    // field stores from being seen ahead of the odd value, and the final release store publishes
    // them as a whole to update().
    request_seq_.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    request_id_.store(id, std::memory_order_relaxed);
    request_kind_.store(static_cast<int>(kind), std::memory_order_relaxed);
    for (int k = 0; k < kRequestValues; ++k) request_values_[k].store(values[k], std::memory_order_relaxed);
    request_seq_.store(seq + 2, std::memory_order_release);

    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(answer_timeout_s_);
    // Waits for its own id, so a late answer to an earlier request that timed out is not mistaken
    // for this one. NaN, before anything is answered, equals no id and keeps the loop waiting.
    while (answered_.load(std::memory_order_acquire) != id) {
        // Giving up does not withdraw the request: it may already have reached the component, or
        // be written by a later update(). The failure means "not answered", not "not done".
        if (std::chrono::steady_clock::now() >= until || !active_.load()) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%g s", answer_timeout_s_);
            return {false, "no answer to \"" + what + "\" within " + bound + " (is the arm's component " + prefix_ +
                               "nq_system active?)"};
        }
        std::this_thread::sleep_for(kAnswerPoll);
    }
    // A result that is not a usable number counts as refused, so it cannot pass for the 0 of
    // success.
    const int result = whole(result_.load(std::memory_order_acquire), kResultRefused);
    if (result != 0) return {false, what + " failed: " + result_text(result)};
    return {true, what + ": done"};
}

// The count may exceed the four codes that the interfaces carry, so at most four are listed. A
// count of 2 with codes 21 and 4099 gives "system errors: 0x0015, 0x1003".
std::string ArmCommandController::stop_description() const {
    std::string codes;
    const int count = whole(error_count_.load(), 0);
    for (int k = 0; k < std::min(count, 4); ++k) codes += (codes.empty() ? "" : ", ") + hex(errors_[k].load());
    return "system errors: " + (codes.empty() ? std::string("none") : codes);
}

ArmCommandController::Answer ArmCommandController::clear_errors() {
    // The request lock is released when ask() returns, so other requests can run during the wait
    // for the stop to end below.
    Answer a = ask(RequestKind::kClearErrors, {}, "clear the arm's stop");
    if (!a.success) {
        if (a.message.find("status 1)") != std::string::npos)
            a.message += "; " + stop_description() + ": is an emergency stop still pressed?";
        return a;
    }
    // Done once the arm reports no stop any more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(clear_timeout_s_);
    // An unknown stop state (NaN) reads as 1, still stopped, so success is reported only on a
    // definite 0.
    while (whole(stopped_.load(std::memory_order_acquire), 1) != 0) {
        if (std::chrono::steady_clock::now() >= until) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%g s", clear_timeout_s_);
            return {false, std::string("the arm still reports a stop ") + bound + " after the clear (" +
                               stop_description() + "): is an emergency stop still pressed?"};
        }
        std::this_thread::sleep_for(kAnswerPoll);
    }
    return {true, "the arm's stop is cleared: it takes motion again"};
}

// Called from update() with the publisher's lock held, so it fills the message in place and must
// stay within the room reserved in on_configure().
void ArmCommandController::fill_state(nq_control_msgs::msg::ArmState& m, const rclcpp::Time& time) const {
    m.header.stamp = time;
    m.status = whole(status_.load(), -1);
    // The index is checked first: a status outside 0 to 14, or the -1 that stands for an unknown
    // one, gets an empty name while the number is still published.
    m.status_name =
        m.status >= 0 && m.status < static_cast<int32_t>(std::size(kStatusWords)) ? kStatusWords[m.status] : "";
    m.stopped = whole(stopped_.load(), 0) != 0;
    m.error_count = whole(error_count_.load(), 0);
    m.error_codes.clear();
    // Strings kept with their room: resized within capacity, filled in place.
    const int shown = std::clamp(m.error_count, 0, 4);
    m.error_texts.resize(static_cast<std::size_t>(shown));
    for (int k = 0; k < shown; ++k) {
        const int code = whole(errors_[k].load(), 0) & 0xffff;
        m.error_codes.push_back(static_cast<uint16_t>(code));
        char text[16];
        std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(code));
        m.error_texts[static_cast<std::size_t>(k)].assign(text);
    }
    char name[2 * kNameBytesPerValue + 1];
    // The result can be ignored because a failed decode leaves name empty: NaN or values without a
    // valid name publish "" as the tool frame. The decoder for a char array is used here because
    // it does not allocate.
    decode_frame_name(tool_frame_[0].load(), tool_frame_[1].load(), name);
    m.tool_frame.assign(name);
}

}  // namespace nq_hardware

#include <pluginlib/class_list_macros.hpp>

// Lets pluginlib create the controller by its class name at run time; the second argument must be
// the base class through which the loader asks for it.
PLUGINLIB_EXPORT_CLASS(nq_hardware::ArmCommandController, controller_interface::ControllerInterface)
