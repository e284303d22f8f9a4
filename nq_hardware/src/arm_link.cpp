#include "arm_link.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>

#include "nq_commands.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_types.h"

namespace nq_hardware {

namespace {

constexpr int kFirstSocket = 32;  // below: a start-up status

std::string where(const ArmParameters& arm) { return arm.arm_ip + ":" + decimal(arm.tcp_port); }

// The address this computer reaches the controller from: where the controller can push to.
std::string local_address(int sock) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        !inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return "";
    return text;
}

// Push settings that change nothing but what is set on them.
Realtime_Push_Config unchanged_push() {
    Realtime_Push_Config c{};
    c.force_coordinate = -1;
    c.joint_speed = c.lift_state = c.expand_state = c.hand = c.arm_current_status = c.aloha_state = -1;
    return c;
}

}  // namespace

std::string ArmLink::start(const ArmParameters& arm) {
    static std::once_flag library_started;
    std::call_once(library_started, [] { NQ_API_Init(0, nullptr); });
    const int result = Arm_Socket_Start(arm.arm_ip.c_str(), arm.tcp_port, 5000);
    if (result < kFirstSocket) return "cannot connect to the arm at " + where(arm) + ": status " + decimal(result);
    // One small set-point every cycle, never answered: without this each waits for the
    // controller's delayed acknowledgement of the one before.
    const int one = 1;
    setsockopt(result, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sock_ = result;
    return "";
}

std::string ArmLink::open(const ArmParameters& arm, int joint_count) {
    if (std::string failed = start(arm); !failed.empty()) return failed;
    const int idx = Get_Socket_Idx(sock_);
    const int arm_joints = idx >= 0 ? SockInfo[idx].joint_count : 0;
    if (arm_joints != joint_count) {
        Arm_Socket_Close(sock_);
        sock_ = -1;
        return "the arm at " + where(arm) + " has " + decimal(arm_joints) + " joints, the description " +
               decimal(joint_count);
    }
    Realtime_Push_Config before{};
    const bool known = Get_Realtime_Push(sock_, &before) == 0;
    Realtime_Push_Config want = unchanged_push();
    want.enable = true;
    want.cycle = arm.udp_cycle_ms / kPushUnitMs;
    want.port = arm.udp_port;
    const std::string to = arm.udp_ip.empty() ? local_address(sock_) : arm.udp_ip;
    std::strncpy(want.ip, to.c_str(), sizeof want.ip - 1);
    if (arm.push_hand) want.hand = 1;
    if (arm.push_lift) want.lift_state = 1;
    if (const int status = Set_Realtime_Push(sock_, want); status != 0) {
        Arm_Socket_Close(sock_);
        sock_ = -1;
        return "the arm at " + where(arm) + " refused its push settings: status " + decimal(status);
    }
    push_switched_on_ = !known || !before.enable;
    hand_switched_on_ = arm.push_hand && known && before.hand <= 0;
    lift_switched_on_ = arm.push_lift && known && before.lift_state <= 0;
    pushes_speed_ = known && before.joint_speed > 0;
    // The library binds its push socket when a connection starts, to the port the push then
    // names: a push that was off or elsewhere needs a new start.
    if (!known || !before.enable || before.port != arm.udp_port) {
        Arm_Socket_Close(sock_);
        sock_ = -1;
        if (std::string failed = start(arm); !failed.empty()) return failed;
    }
    return "";
}

std::string ArmLink::close(const std::function<void()>& before_release) {
    if (sock_ < 0) return "";
    std::string failed;
    if (const int status = Move_Stop_Cmd(sock_, true); status != 0)
        failed = "the arm's stop got status " + decimal(status);
    if (push_switched_on_ || hand_switched_on_ || lift_switched_on_) {
        Realtime_Push_Config off = unchanged_push();
        if (hand_switched_on_) off.hand = 0;
        if (lift_switched_on_) off.lift_state = 0;
        off.enable = !push_switched_on_;
        if (const int status = Set_Realtime_Push(sock_, off); status != 0 && failed.empty())
            failed = "switching the arm's push off got status " + decimal(status);
        push_switched_on_ = hand_switched_on_ = lift_switched_on_ = false;
    }
    if (before_release) before_release();
    Arm_Socket_Close(sock_);
    sock_ = -1;
    return failed;
}

}  // namespace nq_hardware
