// Uploading a 10 MB trajectory file to the simulated controller on loopback
// (run request, body, verdict), beside a plain loopback TCP send of the same
// bytes to a reader that discards them: the second is what the link allows,
// the first what an upload gets of it.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "link/connection_table.h"
#include "nq_link.h"
#include "nq_programs.h"
#include "sim_controller.h"
#include "sim_programs.h"

namespace {

constexpr std::size_t kFileBytes = 10 * 1000 * 1000;

std::string trajectory_text() {
    std::string s;
    s.reserve(kFileBytes + 64);
    for (int i = 0; s.size() < kFileBytes; ++i)
        s += "{\"point\":[" + std::to_string(i) + ",-45500,90000,-1,33300,179900]}\r\n";
    s.resize(kFileBytes);
    return s;
}

std::filesystem::path write_trajectory() {
    auto path = std::filesystem::temp_directory_path() / ("nq_upload_bench_" + std::to_string(getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << trajectory_text();
    return path;
}

void BM_TrajectoryUpload(benchmark::State& state) {
    NQ_API_Init(0, nullptr);
    nq::sim::SimController sim;
    sim.keep_received(false);  // the controller keeps the program, not a log of the stream
    auto store = nq::sim::install_program_store(sim);
    const int sock = nq::sim::connect_to(sim.port());
    nq::register_socket(sock);
    Init_Socket_Joint(0, sock);
    const auto path = write_trajectory();
    Send_Project_Params p{};
    path.string().copy(p.project_path, sizeof p.project_path - 1);
    p.project_path_len = static_cast<int>(path.string().size());
    p.save_id = 1;  // each upload replaces the one before
    for (auto _ : state)
        if (Send_TrajectoryFile(sock, p, nullptr) != 0) state.SkipWithError("upload failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
    Arm_Socket_Close(sock);
    std::filesystem::remove(path);
}
BENCHMARK(BM_TrajectoryUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_PlainLoopbackSend(benchmark::State& state) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 1);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread reader([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        char buf[65536];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
    });
    const int fd = nq::sim::connect_to(ntohs(addr.sin_port));
    const std::string bytes = trajectory_text();
    for (auto _ : state) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n =
                send(fd, bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at), MSG_NOSIGNAL);
            if (n <= 0) {
                state.SkipWithError("send failed");
                break;
            }
            at += static_cast<std::size_t>(n);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
    close(fd);
    reader.join();
    close(listener);
}
BENCHMARK(BM_PlainLoopbackSend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
