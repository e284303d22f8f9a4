// A program that loads libNQ_Service with dlopen, connects to a simulated controller whose
// state push runs, unloads the library with dlclose and runs on for a second: it must end
// with status 0. argv[1]: the library file.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "nq_commands.h"
#include "nq_link.h"
#include "sim_arm_profile.h"

namespace {

// Never destroyed: the library's thread may still call in while the program exits.
std::mutex& push_mutex = *new std::mutex;
std::condition_variable& push_came = *new std::condition_variable;
bool pushed = false;

void count_push(RobotStatus) {
    std::lock_guard<std::mutex> lock(push_mutex);
    pushed = true;
    push_came.notify_all();
}

bool wait_for_first_push() {
    std::unique_lock<std::mutex> lock(push_mutex);
    return push_came.wait_for(lock, std::chrono::seconds(30), [] { return pushed; });
}

template <class F>
F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    nq::sim::SimController sim;
    nq::sim::StartupProfile profile;
    profile.push_enable = true;
    profile.push_port = nq::sim::free_udp_port();
    const auto arm = nq::sim::install_default_arm(sim, profile);

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const auto init = symbol<decltype(&NQ_API_Init)>(library, "NQ_API_Init");
    const auto start = symbol<decltype(&Arm_Socket_Start)>(library, "Arm_Socket_Start");
    const auto on_state = symbol<decltype(&Realtime_Arm_Joint_State)>(library, "Realtime_Arm_Joint_State");
    if (!init || !start || !on_state) return 2;
    init(0, nullptr);
    const int sock = start("127.0.0.1", sim.port(), 5000);
    if (sock < 32) {
        std::fprintf(stderr, "no connection: status %d\n", sock);
        return 2;
    }
    // The push reaches the library's thread and through it this program before the unload.
    on_state(&count_push);
    if (!wait_for_first_push()) return 2;

    dlclose(library);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return 0;
}
