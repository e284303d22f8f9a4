// The controller's real-time state push: switch it on towards this computer,
// start a new connection (the library opens its UDP socket only while a
// connection starts, and only when the push is on by then), register the
// callback after that start (every start clears it), receive a few states, and
// give the controller its own push settings back, also when a step failed: a
// driver on the same computer receives its state again.
// Usage: realtime_push [controller address] [port] [this computer's address] [push port]
// The push port defaults to 8090, beside the 8089 of a driver that scripts/run started:
// a port that another program holds brings this program no state.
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

void describe(const char* what, const Realtime_Push_Config& c) {
    std::printf("%s: %s, to %s:%d every %d ms\n", what, c.enable ? "on" : "off", c.ip, c.port, c.cycle * 5);
}

// With the controller pushing as `mine` says: a new connection into *sock (-1 when
// none), a few states received on it. True when they came.
bool receive_states(const char* address, int port, const Realtime_Push_Config& mine, int* sock) {
    const int status = arm.Service_Set_Realtime_Push(*sock, mine);
    if (status != NQ_OK) {
        std::fprintf(stderr, "setting up the push failed: status %d\n", status);
        return false;
    }
    // The new settings take effect for the library with the next connection start.
    arm.Service_Arm_Socket_Close(*sock);
    *sock = open_connection(address, port);
    if (*sock < 0) return false;
    arm.Service_Realtime_Arm_Joint_State(on_state);

    for (int i = 0; i < 200 && received.load() < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The latest state on demand: 25 when none arrived within a second (also when
    // another program holds the push port).
    auto latest = std::make_shared<RobotStatus>();
    const int latest_status = arm.Service_Get_Realtime_Arm_Joint_State(latest);
    arm.Service_Realtime_Arm_Joint_State(nullptr);
    std::printf("%d states received; the latest: status %d, joint 1 at %.2f deg\n", received.load(), latest_status,
                latest->joint_position[0]);
    return received.load() >= 10 && latest_status == NQ_OK;
}

}  // namespace

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? std::atoi(argv[2]) : 8080;
    const char* here = argc > 3 ? argv[3] : "127.0.0.1";
    const int push_port = argc > 4 ? std::atoi(argv[4]) : 8090;

    arm.Service_NQ_API_Init(0, nullptr);
    int sock = open_connection(address, port);
    if (sock < 0) return 1;

    // The controller's settings as they are, kept to be put back.
    Realtime_Push_Config before{};
    const int status = arm.Service_Get_Realtime_Push(sock, &before);
    if (status != NQ_OK) {
        std::fprintf(stderr, "reading the push settings failed: status %d\n", status);
        arm.Service_Arm_Socket_Close(sock);
        return 1;
    }
    // Changed where needed: on, every 5 ms (cycle counts 5 ms units), to this
    // computer's address and port; the optional blocks stay as they are.
    Realtime_Push_Config mine = before;
    mine.enable = true;
    mine.cycle = 1;
    mine.port = push_port;
    std::snprintf(mine.ip, sizeof mine.ip, "%s", here);
    describe("the controller's push", before);
    describe("while this runs", mine);

    const bool received_states = receive_states(address, port, mine, &sock);

    if (sock < 0) sock = open_connection(address, port);
    const int restored = sock < 0 ? NQ_ERR_NO_CONNECTION : arm.Service_Set_Realtime_Push(sock, before);
    if (restored == NQ_OK)
        describe("restored", before);
    else
        std::fprintf(stderr, "restoring the controller's push settings failed: status %d\n", restored);
    if (sock >= 0) arm.Service_Arm_Socket_Close(sock);
    return received_states && restored == NQ_OK ? 0 : 1;
}
