/* First steps with the C functions: start the library, connect, read the arm's
 * state, make a joint move and a linear move and wait for each to end, close.
 * Usage: move_arm_c [controller address] [port]
 * Against a real arm, make sure first that these small moves are safe where it stands. */
#include <stdio.h>
#include <stdlib.h>

#include "nq_commands.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_status.h"

static int near(float a, float b, float tolerance) { return a - b < tolerance && b - a < tolerance; }

/* Statuses are those of nq_status.h; 0 is success. */
static int ok(const char* step, int status) {
    if (status != NQ_OK) fprintf(stderr, "%s failed: status %d\n", step, status);
    return status == NQ_OK;
}

/* Joint angles in degrees (six or seven, as the arm has), the tool pose in metres and radians. */
static int read_state(int sock, float* joint, Pose* pose) {
    uint16_t errors[NQ_ERROR_CODE_CAPACITY] = {0};
    uint8_t error_count = 0;
    if (!ok("reading the state", Get_Current_Arm_State(sock, joint, pose, errors, &error_count))) return 0;
    printf("joint 1 at %.2f deg, tool at (%.3f, %.3f, %.3f) m, error codes:", joint[0], pose->position[0],
           pose->position[1], pose->position[2]);
    for (int i = 0; i < error_count && i < NQ_ERROR_CODE_CAPACITY; ++i) printf(" %u", (unsigned)errors[i]);
    printf("\n");
    return 1;
}

int main(int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? atoi(argv[2]) : 8080;
    float joint[7] = {0};
    float target[7];
    Pose pose = {0};
    Pose up;
    int sock, i, joint_reached, pose_reached;

    /* Once per process: starts the library's threads; the reply time-out m_nOutTime becomes 3000 ms. */
    NQ_API_Init(0, NULL);
    /* The connected socket (32 or more) or a status of nq_status.h (less than 32).
     * The time-out argument is not applied. */
    sock = Arm_Socket_Start(address, port, 5000);
    if (sock < 32) {
        fprintf(stderr, "connecting to %s:%d failed: status %d\n", address, port, sock);
        return 1;
    }
    if (!read_state(sock, joint, &pose)) return 1;

    /* Joint 1 by 10 degrees at 20 % speed; trajectory_connect 0 ends the sequence, and
     * block true waits until the arm has finished the move. */
    for (i = 0; i < 7; ++i) target[i] = joint[i];
    target[0] += 10.0f;
    if (!ok("the joint move", Movej_Cmd(sock, target, 20, 0, 0, true))) return 1;
    if (!read_state(sock, joint, &pose)) return 1;
    joint_reached = near(joint[0], target[0], 0.1f);

    /* The tool 2 cm up in a straight line; a move takes the pose's position and Euler angles. */
    up = pose;
    up.position[2] += 0.02f;
    if (!ok("the linear move", Movel_Cmd(sock, up, 20, 0, 0, true))) return 1;
    if (!read_state(sock, joint, &pose)) return 1;
    pose_reached = near(pose.position[2], up.position[2], 0.001f);

    Arm_Socket_Close(sock);
    return joint_reached && pose_reached ? 0 : 1;
}
