// A peripheral: the gripper at the arm's end. Open it to a position, wait until
// it is there, read its state back. Positions, speeds and forces are the
// controller's own integers, passed unchanged.
// Usage: gripper [controller address] [port]
#include <cstdio>
#include <cstdlib>

#include "NQ_Service.h"
#include "nq_status.h"

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? std::atoi(argv[2]) : 8080;

    NQ_Service arm;
    arm.Service_NQ_API_Init(0, nullptr);
    const int sock = arm.Service_Arm_Socket_Start(address, port, 5000);
    if (sock < 32) {
        std::fprintf(stderr, "connecting to %s:%d failed: status %d\n", address, port, sock);
        return 1;
    }

    // block true waits for the gripper's finish notice, here at most 5 seconds.
    const int position = 500;
    int status = arm.Service_Set_Gripper_Position(sock, position, true, 5);
    GripperState state{};
    if (status == NQ_OK) status = arm.Service_Get_Gripper_State(sock, &state);
    arm.Service_Arm_Socket_Close(sock);
    if (status != NQ_OK) {
        std::fprintf(stderr, "the gripper failed: status %d\n", status);
        return 1;
    }
    std::printf("gripper at %d (asked for %d), error %d, temperature %d\n", state.actpos, position, state.error,
                state.temperature);
    return state.error == 0 ? 0 : 1;
}
