// Shared by the shorter examples: starts the library and connects to the controller
// named on the command line (default 127.0.0.1 8080, where scripts/run and
// sim_controller listen). move_arm.cpp shows the same steps with their explanation.
#pragma once
#include <cstdio>
#include <cstdlib>

#include "NQ_Service.h"

// The connected socket, or -1 after saying why there is none.
inline int connect_from_args(NQ_Service& arm, int argc, char** argv) {
    const char* address = argc > 1 ? argv[1] : "127.0.0.1";
    const int port = argc > 2 ? std::atoi(argv[2]) : 8080;
    arm.Service_NQ_API_Init(0, nullptr);
    const int sock = arm.Service_Arm_Socket_Start(address, port, 5000);
    if (sock >= 32) return sock;
    std::fprintf(stderr, "connecting to %s:%d failed: status %d\n", address, port, sock);
    return -1;
}
