// Push-setting, frame, joint-error, version and arm-state topics of the node. A
// setting publishes its Bool result; a query publishes its answer only on success,
// the arm state also when only error codes beyond its list were dropped.
#include <cstring>
#include <string>

#include "command_result.h"
#include "nq_arm.h"
#include "nq_status.h"
#include "push_setup.h"

namespace {

// The library's "none" is -1, which the cast to uint16_t in the query turns into 65535, this
// value. The setter maps it back, so a queried configuration can be sent again unchanged.
constexpr uint16_t kNoForceCoordinate = 0xFFFF;

// A fixed text field up to its terminating zero (or its end).
template <size_t N>
std::string field_text(const char (&text)[N]) {
    // The bound keeps the scan inside the array: a field filled to the last byte has no zero and
    // yields all N characters.
    return std::string(text, strnlen(text, N));
}

// Copies text into a zero-terminated field; false (field untouched) when it does not fit.
template <size_t N>
bool copy_text(const std::string& text, char (&field)[N]) {
    // The terminator needs a byte, so a 12-byte field takes at most 11 characters. A zero inside
    // the text is refused too, because C code reading the field would stop there and see a shorter
    // name.
    if (text.size() >= N || text.find('\0') != std::string::npos) return false;
    // The extra byte is the terminator that c_str() guarantees.
    std::memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

void NqArm::Arm_Set_Realtime_Push_Callback(const nq_msgs::Setrealtimepush::SharedPtr msg) {
    // Starts zeroed, so members not assigned below go out as zero.
    Realtime_Push_Config config{};
    config.cycle = msg->cycle;
    // Not taken from the message: a request on this topic always asks for the push to be on.
    config.enable = true;
    config.port = msg->port;
    // The none that the query reports as 0xFFFF goes back as none.
    config.force_coordinate = msg->force_coordinate == kNoForceCoordinate ? -1 : msg->force_coordinate;
    config.aloha_state = msg->aloha_state ? 1 : 0;
    config.arm_current_status = msg->arm_current_status ? 1 : 0;
    config.expand_state = msg->expand_state ? 1 : 0;
    config.hand = msg->hand ? 1 : 0;
    config.joint_speed = msg->joint_speed ? 1 : 0;
    config.lift_state = msg->lift_state ? 1 : 0;
    ctx_.udp_hand.store(msg->hand);
    // Checked before anything is sent, so an address that does not fit leaves both the
    // controller's configuration and push_target as they were, and the requester gets false.
    if (!copy_text(msg->ip, config.ip)) {
        publish_bool(*set_realtime_push_result_, false);
        RCLCPP_INFO(get_logger(), "ip %s is longer than %zu characters", msg->ip.c_str(), sizeof config.ip - 1);
        return;
    }
    const int status = ctx_.service.Service_Set_Realtime_Push(ctx_.arm_socket.use(), config);
    // A configuration the controller refused is not remembered, so the target stays the last one
    // that was accepted.
    if (status == 0) ctx_.push_target.set(config);  // what later connections send again
    publish_result(*set_realtime_push_result_, get_logger(), status, "The error code is %d\n");
}

void NqArm::Arm_Get_Realtime_Push_Callback(const std_msgs::msg::Empty::SharedPtr) {
    Realtime_Push_Config config{};
    const int status = ctx_.service.Service_Get_Realtime_Push(ctx_.arm_socket.use(), &config);
    // The answer message has no status field, so a failed query is only logged; publishing would
    // pass zeros off as settings.
    if (status != 0) {
        RCLCPP_INFO(get_logger(), "The error code is %d\n", status);
        return;
    }
    nq_msgs::Setrealtimepush answer;
    answer.cycle = static_cast<uint16_t>(config.cycle);
    answer.port = static_cast<uint16_t>(config.port);
    answer.force_coordinate = static_cast<uint16_t>(config.force_coordinate);
    answer.ip = field_text(config.ip);
    answer.aloha_state = config.aloha_state != 0;
    answer.arm_current_status = config.arm_current_status != 0;
    answer.expand_state = config.expand_state != 0;
    answer.hand = config.hand != 0;
    answer.joint_speed = config.joint_speed != 0;
    answer.lift_state = config.lift_state != 0;
    // Keeps the node's hand flag in step with what the controller reports, just as the setter does
    // with what was requested.
    ctx_.udp_hand.store(answer.hand);
    get_realtime_push_result_->publish(answer);
}

void NqArm::Arm_Change_Work_Frame_Callback(const std_msgs::msg::String::SharedPtr msg) {
    // Eleven characters and the terminator. A longer name is refused rather than cut, since a cut
    // name could select another frame.
    char name[12] = {};
    if (!copy_text(msg->data, name)) {
        publish_bool(*change_work_frame_result_, false);
        RCLCPP_INFO(get_logger(), "frame name %s is longer than %zu characters", msg->data.c_str(), sizeof name - 1);
        return;
    }
    const int status = ctx_.service.Service_Change_Work_Frame(ctx_.arm_socket.use(), name, true);
    publish_result(*change_work_frame_result_, get_logger(), status,
                   "Arm_change_work_frame_callback error code is %d\n");
}

void NqArm::Arm_Set_Joint_Err_Clear_Callback(const nq_msgs::Jointerrclear::SharedPtr msg) {
    // The joint number is passed on as received, and the library's status alone decides the
    // published result.
    const int status = ctx_.service.Service_Set_Joint_Err_Clear(ctx_.arm_socket.use(), msg->joint_num, msg->block);
    publish_result(*set_joint_err_clear_result_, get_logger(), status,
                   "Arm set joint err clear callback error code is %d\n");
}

// The current tool or work frame's name; nothing on failure.
template <typename Query>
static void publish_frame_name(NqArm& node, rclcpp::Publisher<std_msgs::msg::String>& publisher, Query query) {
    // Zeroed first, so the name reads as empty if the library leaves it unwritten.
    FRAME frame{};
    // The query comes in as a callable taking the socket and the frame, so tool and work frames
    // share the failure and publishing steps. As a free function this reaches the driver's state
    // through node.context().
    const int status = query(node.context().arm_socket.use(), &frame);
    if (status != 0) {
        RCLCPP_INFO(node.get_logger(), "Arm_get_curr_workFrame_callback error code is %d\n", status);
        return;
    }
    std_msgs::msg::String name;
    name.data = field_text(frame.frame_name);
    publisher.publish(name);
}

void NqArm::Arm_Get_Curr_WorkFrame_Callback(const std_msgs::msg::Empty::SharedPtr) {
    // The lambda fits the library's method to the shape publish_frame_name calls; the publisher
    // and the method are all that differ from the tool frame query.
    publish_frame_name(*this, *get_curr_workFrame_result_,
                       [&](int sock, FRAME* f) { return ctx_.service.Service_Get_Current_Work_Frame(sock, f); });
}

void NqArm::Arm_Get_Current_Tool_Frame_Callback(const std_msgs::msg::Empty::SharedPtr) {
    publish_frame_name(*this, *get_current_tool_frame_result_,
                       [&](int sock, FRAME* f) { return ctx_.service.Service_Get_Current_Tool_Frame(sock, f); });
}

// All tool or work frame names: ten entries, empty from the count on; nothing on
// failure or when more than ten are reported.
template <typename Query>
static void publish_frame_list(NqArm& node, rclcpp::Publisher<nq_msgs::Getallframe>& publisher, Query query,
                               const char* failure_format, const char* entry_format) {
    FRAME_NAME names[10] = {};
    int count = 0;
    const int status = query(node.context().arm_socket.use(), names, &count);
    // The count is tested as well because it comes from the library and bounds the reads of names
    // below. With 12 reported, nothing is published and the log shows status 0, since the query
    // itself succeeded.
    if (status != 0 || count > 10) {
        RCLCPP_INFO(node.get_logger(), failure_format, status);
        return;
    }
    nq_msgs::Getallframe list;
    // Runs over all ten slots, so the list has a fixed shape and each slot is logged: a count of 3
    // gives three names and seven empty strings.
    for (int i = 0; i < 10; ++i) {
        // Entries past the count are the cleared ones, whatever the library left.
        const std::string name = i < count ? field_text(names[i].name) : std::string();
        RCLCPP_INFO(node.get_logger(), entry_format, name.c_str());
        list.frame_names[i] = name;
    }
    publisher.publish(list);
}

void NqArm::Arm_Get_All_Tool_Frame_Callback(const std_msgs::msg::Empty::SharedPtr) {
    // Both formats are used as printf formats: the failure one must take one int, the entry one a
    // single string.
    publish_frame_list(
        *this, *get_all_tool_frame_result_,
        [&](int sock, FRAME_NAME* n, int* c) { return ctx_.service.Service_Get_All_Tool_Frame(sock, n, c); },
        "Arm_get_all_tool_frame_callback error code is %d\n", "Arm all tool frame is %s\n");
}

void NqArm::Arm_Get_All_Work_Frame_Callback(const std_msgs::msg::Empty::SharedPtr) {
    publish_frame_list(
        *this, *get_all_work_frame_result_,
        [&](int sock, FRAME_NAME* n, int* c) { return ctx_.service.Service_Get_All_Work_Frame(sock, n, c); },
        "Arm_get_all_work_frame_callback error code is %d\n", "Arm all work frame is %s\n");
}

void NqArm::Arm_Get_Arm_Software_Version_Callback(const std_msgs::msg::Empty::SharedPtr) {
    char text[5][64] = {};
    // The order of the five buffers gives them their meaning. They all have the same type, so the
    // compiler would not notice a swap; keep it in line with the assignments below.
    const int status = ctx_.service.Service_Get_Arm_Software_Version(ctx_.arm_socket.use(), text[0], text[1], text[2],
                                                                     text[3], text[4]);
    if (status != 0) {
        RCLCPP_INFO(get_logger(), "The error code is %d\n", status);
        return;
    }
    nq_msgs::Armsoftversion version;
    version.plan_version = field_text(text[0]);
    version.ctrl_version = field_text(text[1]);
    version.kernal1 = field_text(text[2]);
    version.kernal2 = field_text(text[3]);
    version.product_version = field_text(text[4]);
    get_arm_software_version_result_->publish(version);
}

void NqArm::Arm_Get_Current_Arm_State_Callback(const std_msgs::msg::Empty::SharedPtr) {
    float joint[7] = {};
    Pose pose{};
    // Zeroed, so err[0] reads as 0 when the arm reports no error; both messages rely on that.
    uint16_t err[NQ_ERROR_CODE_CAPACITY] = {};
    uint8_t err_count = 0;
    const int status = ctx_.service.Service_Get_Current_Arm_State(ctx_.arm_socket.use(), joint, &pose, err, &err_count);
    // Logged for the dropped-codes case as well, although that one goes on to publish.
    if (status != 0) RCLCPP_INFO(get_logger(), "Arm get current arm state error code is %d\n", status);
    // 10 with a full error list: the state was read, only codes beyond the list were dropped.
    const bool codes_dropped = status == NQ_ERR_REPLY_LENGTH && err_count == NQ_ERROR_CODE_CAPACITY;
    // Other failures stop here, before the shared messages are touched, so no half-read state goes
    // out.
    if (status != 0 && !codes_dropped) return;
    // Both messages live in the context and are filled from this one reading, so they describe the
    // same instant. Reusing them keeps their joint storage between calls.
    nq_msgs::Armoriginalstate& original = ctx_.messages.arm_original_state;
    nq_msgs::Armstate& state = ctx_.messages.arm_state;
    // Read once, so that dof, the two sizes and the loop agree even if the count changes
    // meanwhile. It must not exceed 7, the size of the joint array.
    const int n = ctx_.joint_count.load();
    original.dof = static_cast<uint8_t>(n);
    state.dof = static_cast<uint8_t>(n);
    original.joint.resize(n);
    state.joint.resize(n);
    for (int i = 0; i < n; ++i) {
        // The original message keeps the library's degrees and the other gets radians: 90 stays 90
        // in one and becomes about 1.5708 in the other.
        original.joint[i] = joint[i];
        state.joint[i] = static_cast<float>(joint[i] * kDegToRad);
    }
    // Position first, then the Euler angles, in the order subscribers of the original message read
    // its pose.
    const float six[6] = {pose.position[0], pose.position[1], pose.position[2],
                          pose.euler.rx,    pose.euler.ry,    pose.euler.rz};
    for (int i = 0; i < 6; ++i) original.pose[i] = six[i];
    // Only the first code is passed on; err_len tells how many were read.
    original.err = err[0];
    original.err_len = err_count;
    get_current_arm_original_state_result_->publish(original);

    // The second message holds a standard pose, which needs a quaternion, so the Euler angles are
    // converted for it; the position is copied unchanged into both.
    const Quat q = ctx_.service.Service_Algo_Euler2Quaternion(pose.euler);
    state.pose.position.x = pose.position[0];
    state.pose.position.y = pose.position[1];
    state.pose.position.z = pose.position[2];
    state.pose.orientation.x = q.x;
    state.pose.orientation.y = q.y;
    state.pose.orientation.z = q.z;
    state.pose.orientation.w = q.w;
    state.err = err[0];
    state.err_len = err_count;
    // Sent second, so one query yields the original state first and the converted one after it.
    get_current_arm_state_result_->publish(state);
}
