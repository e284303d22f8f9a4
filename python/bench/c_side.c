/* The C side of arm_bench.py: the same blocking query and the same forward
 * kinematics as the Python side, timed the same way.
 * Usage: c_side <port> <queries> <kinematics calls> <paced queries> <pace ms>
 * Prints "query_us <median>", "paced_us <median> <p99>" (queries started pace ms
 * apart), "fk_ns <per call>" (the process's model) and "fk_of_ns <per call>" (the
 * connection's own). */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "nq_commands.h"
#include "nq_kinematics.h"
#include "nq_kinematics_of.h"
#include "nq_link.h"

static double now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    const int port = atoi(argv[1]), queries = atoi(argv[2]), calls = atoi(argv[3]);
    const int paced = atoi(argv[4]), pace_ms = atoi(argv[5]);
    NQ_API_Init(0, NULL);
    const int sock = Arm_Socket_Start("127.0.0.1", port, 5000);
    if (sock < 32) return 1;
    double* took = malloc(sizeof(double) * (size_t)(queries > paced ? queries : paced));
    float joint[7] = {0};
    for (int i = 0; i < queries; ++i) {
        const double start = now_ns();
        if (Get_Joint_Degree(sock, joint) != 0) return 1;
        took[i] = (now_ns() - start) / 1e3;
    }
    qsort(took, (size_t)queries, sizeof(double), by_value);
    printf("query_us %.1f\n", took[queries / 2]);
    struct timespec slot;
    clock_gettime(CLOCK_MONOTONIC, &slot);
    for (int i = 0; i < paced; ++i) {
        slot.tv_nsec += pace_ms * 1000000L;
        slot.tv_sec += slot.tv_nsec / 1000000000L;
        slot.tv_nsec %= 1000000000L;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slot, NULL);
        const double start = now_ns();
        if (Get_Joint_Degree(sock, joint) != 0) return 1;
        took[i] = (now_ns() - start) / 1e3;
    }
    qsort(took, (size_t)paced, sizeof(double), by_value);
    printf("paced_us %.1f %.1f\n", took[paced / 2], took[paced * 99 / 100]);
    const float q[7] = {10, -20, 30, 15, 25, -5, 12};
    volatile float sink = 0;
    const double start = now_ns();
    for (int i = 0; i < calls; ++i) sink += Algo_Forward_Kinematics(q).position[0];
    printf("fk_ns %.1f\n", (now_ns() - start) / calls);
    Pose pose;
    const double start_of = now_ns();
    for (int i = 0; i < calls; ++i) {
        if (Algo_Forward_Kinematics_Of(sock, q, &pose) != 0) return 1;
        sink += pose.position[0];
    }
    printf("fk_of_ns %.1f\n", (now_ns() - start_of) / calls);
    Arm_Socket_Close(sock);
    free(took);
    return sink == 12345.0f;
}
