/* The C side of arm_bench.py: the same blocking query and the same forward
 * kinematics as the Python side, timed the same way.
 * Usage: c_side <port> <queries> <kinematics calls>
 * Prints "query_us <median>" and "fk_ns <per call>". */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "nq_commands.h"
#include "nq_kinematics.h"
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
    if (argc != 4) return 2;
    const int port = atoi(argv[1]), queries = atoi(argv[2]), calls = atoi(argv[3]);
    NQ_API_Init(0, NULL);
    const int sock = Arm_Socket_Start("127.0.0.1", port, 5000);
    if (sock < 32) return 1;
    double* took = malloc(sizeof(double) * (size_t)queries);
    float joint[7] = {0};
    for (int i = 0; i < queries; ++i) {
        const double start = now_ns();
        if (Get_Joint_Degree(sock, joint) != 0) return 1;
        took[i] = (now_ns() - start) / 1e3;
    }
    qsort(took, (size_t)queries, sizeof(double), by_value);
    printf("query_us %.1f\n", took[queries / 2]);
    const float q[7] = {10, -20, 30, 15, 25, -5, 12};
    volatile float sink = 0;
    const double start = now_ns();
    for (int i = 0; i < calls; ++i) sink += Algo_Forward_Kinematics(q).position[0];
    printf("fk_ns %.1f\n", (now_ns() - start) / calls);
    Arm_Socket_Close(sock);
    free(took);
    return sink == 12345.0f;
}
