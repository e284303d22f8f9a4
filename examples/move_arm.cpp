// First steps with the C++ class: start the library, connect, read the arm's
// state, make a joint move and a linear move and wait for each to end, close.
// Usage: move_arm [controller address] [port]
// Against a real arm, make sure first that these small moves are safe where it stands.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "NQ_Service.h"
#include "nq_status.h"

namespace {

NQ_Service arm;

// Statuses are those of nq_status.h; 0 is success.
bool ok(const char* step, int status) {
    if (status != NQ_OK) std::fprintf(stderr, "%s failed: status %d\n", step, status);
    return status == NQ_OK;
}

// Joint angles in degrees (six or seven, as the arm has), the tool pose in metres and radians.
bool read_state(int sock, float* joint, Pose* pose) {
    uint16_t errors[NQ_ERROR_CODE_CAPACITY] = {};
    uint8_t error_count = 0;
    const int status = arm.Service_Get_Current_Arm_State(sock, joint, pose, errors, &error_count);
    // 10 with a full list: the controller reported more codes than the list holds;
    // the joints and the pose were read all the same.
    const bool more_codes = status == NQ_ERR_REPLY_LENGTH && error_count == NQ_ERROR_CODE_CAPACITY;
    if (!more_codes && !ok("reading the state", status)) return false;
    std::printf("joint 1 at %.2f deg, tool at (%.3f, %.3f, %.3f) m, error codes:", joint[0], pose->position[0],
                pose->position[1], pose->position[2]);
    // The controller lists at least one code: an empty list is refused with 11.
    for (int i = 0; i < error_count && i < NQ_ERROR_CODE_CAPACITY; ++i)
        std::printf(" %u", static_cast<unsigned>(errors[i]));
    std::printf(more_codes ? " and more\n" : "\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? std::atoi(argv[2]) : 8080;

    // Once per process: starts the library's threads; the reply time-out m_nOutTime becomes 3000 ms.
    arm.Service_NQ_API_Init(0, nullptr);
    // The connected socket (32 or more) or a status of nq_status.h (less than 32).
    // The time-out argument is not applied.
    const int sock = arm.Service_Arm_Socket_Start(address, port, 5000);
    if (sock < 32) {
        std::fprintf(stderr, "connecting to %s:%d failed: status %d\n", address, port, sock);
        return 1;
    }

    float joint[7] = {};
    Pose pose{};
    if (!read_state(sock, joint, &pose)) return 1;

    // Joint 1 by 10 degrees at 20 % speed; trajectory_connect 0 ends the sequence, and
    // block true waits until the arm has finished the move.
    float target[7];
    for (int i = 0; i < 7; ++i) target[i] = joint[i];
    target[0] += 10.0f;
    if (!ok("the joint move", arm.Service_Movej_Cmd(sock, target, 20, 0, 0, true))) return 1;
    if (!read_state(sock, joint, &pose)) return 1;
    const bool joint_reached = std::fabs(joint[0] - target[0]) < 0.1f;

    // The tool 2 cm up in a straight line; a move takes the pose's position and Euler angles.
    Pose up = pose;
    up.position[2] += 0.02f;
    if (!ok("the linear move", arm.Service_Movel_Cmd(sock, up, 20, 0, 0, true))) return 1;
    if (!read_state(sock, joint, &pose)) return 1;
    const bool pose_reached = std::fabs(pose.position[2] - up.position[2]) < 0.001f;

    arm.Service_Arm_Socket_Close(sock);
    return joint_reached && pose_reached ? 0 : 1;
}
