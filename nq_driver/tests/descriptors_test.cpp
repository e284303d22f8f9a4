// Every descriptor the driver, the library and the simulated controller make is
// close-on-exec, so a child program started beside them holds none of them: the
// descriptor calls below stand in front of the C library's and look at each new
// descriptor while a test watches, short-lived ones (the probes) included. Only calls
// from this program and the library count: ROS 2's shared objects and the middleware
// under them make descriptors of their own, which are theirs to judge.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "foreign_descriptors.h"

using namespace driver_test;

namespace {

struct Made {
    std::string call;
    int fd;
    bool close_on_exec;
};

std::atomic<bool> g_watching{false};
std::mutex g_made_mutex;
std::vector<Made> g_made;

const void* object_of(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

// This program (the driver and the simulator are linked into it) and the library.
bool made_by_the_project(const void* caller) {
    static const void* const program = object_of(reinterpret_cast<const void*>(&object_of));
    static const void* const library = object_of(reinterpret_cast<const void*>(&Arm_Socket_Start));
    const void* object = object_of(caller);
    return object != nullptr && (object == program || object == library);
}

int noted(const char* call, int fd, const void* caller) {
    if (fd < 0 || !g_watching.load() || !made_by_the_project(caller)) return fd;
    const int flags = fcntl(fd, F_GETFD);
    std::lock_guard<std::mutex> lock(g_made_mutex);
    g_made.push_back({call, fd, flags >= 0 && (flags & FD_CLOEXEC) != 0});
    return fd;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::vector<Made> made() {
    std::lock_guard<std::mutex> lock(g_made_mutex);
    return g_made;
}

std::size_t count(const std::string& call) {
    std::size_t n = 0;
    for (const Made& m : made()) n += m.call == call;
    return n;
}

}  // namespace

// Seen from every object of the process, the library's included (the build hides what it
// does not export).
#define NQ_INTERPOSED __attribute__((visibility("default")))

extern "C" {

NQ_INTERPOSED int socket(int domain, int type, int protocol) noexcept {
    static const auto real = next<int (*)(int, int, int)>("socket");
    const int fd = real(domain, type, protocol);
    return noted((type & 0xf) == SOCK_DGRAM ? "udp socket" : "socket", fd, __builtin_return_address(0));
}

NQ_INTERPOSED int accept(int fd, sockaddr* addr, socklen_t* len) {
    static const auto real = next<int (*)(int, sockaddr*, socklen_t*)>("accept");
    return noted("accept", real(fd, addr, len), __builtin_return_address(0));
}

NQ_INTERPOSED int accept4(int fd, sockaddr* addr, socklen_t* len, int flags) {
    static const auto real = next<int (*)(int, sockaddr*, socklen_t*, int)>("accept4");
    return noted("accept", real(fd, addr, len, flags), __builtin_return_address(0));
}

}  // extern "C"

namespace {

int make_pipe(int fds[2], int flags, const void* caller) {
    static const auto real = next<int (*)(int*, int)>("pipe2");
    const int r = real(fds, flags);
    if (r == 0) {
        noted("pipe", fds[0], caller);
        noted("pipe", fds[1], caller);
    }
    return r;
}

}  // namespace

extern "C" {

NQ_INTERPOSED int pipe2(int fds[2], int flags) noexcept { return make_pipe(fds, flags, __builtin_return_address(0)); }

NQ_INTERPOSED int pipe(int fds[2]) noexcept { return make_pipe(fds, 0, __builtin_return_address(0)); }

NQ_INTERPOSED int eventfd(unsigned int count, int flags) noexcept {
    static const auto real = next<int (*)(unsigned int, int)>("eventfd");
    return noted("eventfd", real(count, flags), __builtin_return_address(0));
}

}  // extern "C"

namespace {

// The driver's run with the push port held by another program: the simulated arm
// and controller, both of the driver's probes (the connection and the push port) and
// the library's connection start-up all make theirs; ROS 2's libraries and a shared object of
// another maker make some meanwhile.
TEST_F(DriverTest, EveryDescriptorMadeIsCloseOnExec) {
    uint16_t port = 0;
    const int holder = bound_loopback(SOCK_DGRAM, &port);  // the test's own: made before watching
    udp_port = port;
    g_watching = true;
    const nq::sim::SimController another;  // the simulator's listening socket and wake-up pipe
    int foreign[3];                        // as the middleware under a real rclcpp makes them
    ASSERT_EQ(foreign_descriptors_make(foreign), 0);
    simulate();
    start();
    // The simulated arm's push socket and the driver's push port probe.
    EXPECT_TRUE(eventually([] { return count("udp socket") >= 2; }, 15000ms));
    int connection = -1, connection_flags = -1;
    EXPECT_TRUE(eventually(
        [&] {
            const auto use = ctx.arm_socket.use();  // not closed while looked at
            connection = use;
            connection_flags = connection > 0 ? fcntl(connection, F_GETFD) : -1;
            return connection > 0;
        },
        15000ms));
    g_watching = false;
    close(holder);
    for (const int fd : foreign) close(fd);

    for (const char* call : {"socket", "accept", "pipe"}) EXPECT_GT(count(call), 0u) << call;
    for (const Made& m : made()) EXPECT_TRUE(m.close_on_exec) << m.call << " made descriptor " << m.fd;
    // Moved above the status numbers after it was made: the move keeps the flag.
    EXPECT_TRUE(connection_flags >= 0 && (connection_flags & FD_CLOEXEC)) << connection;
}

}  // namespace
