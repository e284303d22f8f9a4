// Forward and inverse kinematics of the connected arm: the library takes the arm
// model from the controller when the connection starts, then computes locally.
// Usage: kinematics [controller address] [port]
#include <cmath>
#include <cstdio>

#include "NQ_Service.h"
#include "connect_from_args.h"
#include "nq_status.h"

int main(int argc, char** argv) {
    NQ_Service arm;
    const int sock = connect_from_args(arm, argc, argv);
    if (sock < 0) return 1;
    float joint[7] = {};
    Pose measured{};
    uint16_t errors[NQ_ERROR_CODE_CAPACITY] = {};
    uint8_t error_count = 0;
    int status = arm.Service_Get_Current_Arm_State(sock, joint, &measured, errors, &error_count);
    arm.Service_Arm_Socket_Close(sock);
    // 10 with a full error list: more codes than the list holds, the joints were read.
    const bool more_codes = status == NQ_ERR_REPLY_LENGTH && error_count == NQ_ERROR_CODE_CAPACITY;
    if (status != NQ_OK && !more_codes) {
        std::fprintf(stderr, "reading the state failed: status %d\n", status);
        return 1;
    }

    // Forward: joint angles (degrees) to the tool's pose in the work frame (metres, radians).
    const Pose tool = arm.Service_Algo_Forward_Kinematics(joint);
    std::printf("tool at (%.4f, %.4f, %.4f) m, rx ry rz (%.4f, %.4f, %.4f) rad\n", tool.position[0], tool.position[1],
                tool.position[2], tool.euler.rx, tool.euler.ry, tool.euler.rz);

    // Inverse: the joint angles that put the tool 2 cm lower with the same orientation,
    // searched from the present ones; flag 1 takes the orientation from the Euler angles.
    Pose lower = tool;
    lower.position[2] -= 0.02f;
    float solution[7] = {};
    status = arm.Service_Algo_Inverse_Kinematics(joint, &lower, solution, 1);
    if (status != NQ_OK) {  // 21: out of reach; 19: input refused
        std::fprintf(stderr, "inverse kinematics failed: status %d\n", status);
        return 1;
    }
    std::printf("joints for it: %.2f %.2f %.2f %.2f %.2f %.2f deg\n", solution[0], solution[1], solution[2],
                solution[3], solution[4], solution[5]);

    // Back through forward kinematics, the solution lands on the target.
    const Pose check = arm.Service_Algo_Forward_Kinematics(solution);
    const float miss = std::hypot(check.position[0] - lower.position[0], check.position[1] - lower.position[1],
                                  check.position[2] - lower.position[2]);
    std::printf("the solution misses the target by %.6f m\n", miss);
    return miss < 0.001f ? 0 : 1;
}
