// A peripheral: the gripper at the arm's end. Open it to a position, wait until
// it is there, read its state back. Positions, speeds and forces are the
// controller's own integers, passed unchanged.
// Usage: gripper [controller address] [port]
#include <cstdio>

#include "NQ_Service.h"
#include "connect_from_args.h"
#include "nq_status.h"

int main(int argc, char** argv) {
    NQ_Service arm;
    const int sock = connect_from_args(arm, argc, argv);
    if (sock < 0) return 1;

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
