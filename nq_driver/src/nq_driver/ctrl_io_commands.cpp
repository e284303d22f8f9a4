// The ctrl_io device topic (fire and forget) and service (command, give the device
// time to act, read its status, answer).
#include <chrono>
#include <iostream>
#include <vector>

#include "arm_socket.h"
#include "ctrl_io_commands.h"
#include "logger.h"
#include "nq_arm.h"
#include "virtual_gripper.h"

namespace {
// How long a device gets to carry out a command before its status is read.
constexpr std::chrono::seconds kDeviceActTime{2};
}  // namespace

void find_ctrl_io_device(const std::map<int32_t, std::shared_ptr<VirtualGripper>>& devices, int id, int cmd) {
    const auto it = devices.find(id);
    if (it != devices.end()) it->second->command(cmd);
}

void NqArm::on_ctrl_io_topic(const std_msgs::msg::Int32MultiArray::SharedPtr msg) {
    if (msg->data.size() < 2) return;
    find_ctrl_io_device(ctx_.ctrl_io_devices, msg->data[0], msg->data[1]);
}

void NqArm::CtrlIOCmdCallback(const std::shared_ptr<tarvik_protocol::srv::CtrlTool::Request> request,
                              std::shared_ptr<tarvik_protocol::srv::CtrlTool::Response> response) {
    const std::vector<int32_t> data = request->data;
    if (request->size != 2 || data.size() < 2) {
        std::cout << "We recieve the wrong ctrl io cmd size={}, not euqal 2.  " << request->size << std::endl;
        response->result = -2;
        response->message = "ctrl_io cmd data size is wrong.";
        return;
    }
    const int id = data[0];
    const int cmd = data[1];
    TARVIK_LOG_INFO("I recieve ctrl io cmd: ctrl_io_id={},cmd={}", id, cmd);
    if (id < 0 || cmd < 0) {
        std::cout << " invalid ctrl_io cmd, id:" << id << ",io_cmd: " << cmd << std::endl;
        response->result = -2;
        response->message = "ctrl_io cmd data is wrong.";
        return;
    }
    find_ctrl_io_device(ctx_.ctrl_io_devices, id, cmd);
    // A stopping driver reads the status at once: the answer must not hold up its end.
    sleep_unless_stopped(ctx_, kDeviceActTime);
    int status = 0;
    const auto it = ctx_.ctrl_io_devices.find(id);
    if (it != ctx_.ctrl_io_devices.end()) it->second->status(&status);
    response->result = status != 0 ? 0 : -1;
    response->message = status != 0 ? "ctrl_io cmd success." : "ctrl_io cmd failed.";
}
