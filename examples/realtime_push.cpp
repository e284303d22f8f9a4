// The controller's real-time state push: switch it on towards this computer,
// start a new connection (the library opens its UDP socket only while a
// connection starts, and only when the push is on by then), register the
// callback after that start (every start clears it), receive a few states, close.
// Usage: realtime_push [controller address] [port] [this computer's address] [push port]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "NQ_Service.h"
#include "nq_status.h"

namespace {

NQ_Service arm;
std::atomic<int> received{0};

// Runs on the library's UDP thread, once for every state pushed.
void on_state(RobotStatus state) {
    if (received.fetch_add(1) == 0) std::printf("first pushed state: joint 1 at %.2f deg\n", state.joint_position[0]);
}

// The connected socket, or -1 after saying why not.
int open_connection(const char* address, int port) {
    const int sock = arm.Service_Arm_Socket_Start(address, port, 5000);
    if (sock >= 32) return sock;
    std::fprintf(stderr, "connecting to %s:%d failed: status %d\n", address, port, sock);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? std::atoi(argv[2]) : 8080;
    const char* here = argc > 3 ? argv[3] : "127.0.0.1";
    const int push_port = argc > 4 ? std::atoi(argv[4]) : 8089;

    arm.Service_NQ_API_Init(0, nullptr);
    int sock = open_connection(address, port);
    if (sock < 0) return 1;

    // The controller's settings, changed where needed: on, every 5 ms (cycle counts 5 ms
    // units), to this computer's address and port; the optional blocks stay as they are.
    Realtime_Push_Config config{};
    int status = arm.Service_Get_Realtime_Push(sock, &config);
    if (status == NQ_OK) {
        config.enable = true;
        config.cycle = 1;
        config.port = push_port;
        std::snprintf(config.ip, sizeof config.ip, "%s", here);
        status = arm.Service_Set_Realtime_Push(sock, config);
    }
    if (status != NQ_OK) {
        std::fprintf(stderr, "setting up the push failed: status %d\n", status);
        return 1;
    }

    // The new settings take effect for the library with the next connection start.
    arm.Service_Arm_Socket_Close(sock);
    sock = open_connection(address, port);
    if (sock < 0) return 1;
    arm.Service_Realtime_Arm_Joint_State(on_state);

    for (int i = 0; i < 200 && received.load() < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The latest state on demand: 25 when none arrived within a second.
    auto latest = std::make_shared<RobotStatus>();
    status = arm.Service_Get_Realtime_Arm_Joint_State(latest);
    arm.Service_Realtime_Arm_Joint_State(nullptr);
    std::printf("%d states received; the latest: status %d, joint 1 at %.2f deg\n", received.load(), status,
                latest->joint_position[0]);
    arm.Service_Arm_Socket_Close(sock);
    return received.load() >= 10 && status == NQ_OK ? 0 : 1;
}
