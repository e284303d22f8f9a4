// The simulated controller as a program: the default start-up profile and a
// simulated arm on 127.0.0.1, until SIGINT or SIGTERM.
//   sim_controller [--port N] [--joints 6|7]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim_arm_profile.h"

int main(int argc, char** argv) {
    int port = 8080;
    int joints = 6;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--joints") == 0)
            joints = std::atoi(argv[i + 1]) == 7 ? 7 : 6;
        else {
            std::fprintf(stderr, "usage: %s [--port N] [--joints 6|7]\n", argv[0]);
            return 2;
        }
    }
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "sim_controller: bad port %d\n", port);
        return 2;
    }

    // Signals are taken by sigwait below, not by a handler (also when started with
    // SIGINT ignored, as background jobs of a script are).
    signal(SIGINT, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    nq::sim::SimController sim(static_cast<uint16_t>(port));
    nq::sim::StartupProfile profile;
    profile.joints = joints;
    if (joints == 7) profile.product_version = "NQ51-T";
    const auto arm = nq::sim::install_default_arm(sim, profile);
    std::printf("sim_controller: listening on 127.0.0.1:%u (%d joints); Ctrl-C stops it\n", sim.port(), joints);
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop, &signal_number);
    std::printf("sim_controller: stopped (%d connections served, %d state datagrams sent)\n", sim.connections(),
                arm->datagrams_sent());
    return 0;
}
