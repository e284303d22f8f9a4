// The 5 ms path of a trajectory player: one joint set-point ("movej_canfd")
// built and written to the controller's socket. The peer is a local stream
// socket drained by a thread, so the figure is the library's cost, not the
// network's. The JSON-library build of the same text is measured beside it.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "commands/request.h"
#include "commands/stream_text.h"
#include "link/connection_table.h"
#include "nq_link.h"
#include "nq_motion.h"

namespace {

const float kJoints[7] = {12.345f, -45.5f, 90.0f, -0.001f, 33.3f, 179.9f, -7.25f};

// A registered connection whose peer reads everything it gets.
class Peer {
public:
    explicit Peer(int robot_type) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds_);
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_ && read(fds_[1], buf, sizeof buf) > 0) {
            }
        });
        nq::register_socket(fds_[0]);
        Init_Socket_Joint(robot_type, fds_[0]);
    }
    ~Peer() {
        stop_ = true;
        Arm_Socket_Close(fds_[0]);
        reader_.join();
        close(fds_[1]);
    }
    int sock() const { return fds_[0]; }

private:
    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

void BM_JointSetPointSent(benchmark::State& state) {
    Peer peer(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Movej_CANFD_With_Radio(peer.sock(), kJoints, true, 0.0f, 0, 0));
}
BENCHMARK(BM_JointSetPointSent)->Arg(0)->Arg(1)->ArgNames({"seven_joints"});

void BM_JointSetPointText(benchmark::State& state) {
    nq::cmd::Conn c;
    c.seventh = true;
    for (auto _ : state) {
        const nq::cmd::JointWire j = nq::cmd::joint_wire(kJoints, c);
        nq::cmd::StreamText t("movej_canfd");
        t.ints("joint", j.values, j.count).flag("follow", true).integer("expand", 0);
        t.integer("trajectory_mode", 0).integer("radio", 0);
        benchmark::DoNotOptimize(t.finish());
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_JointSetPointText);

void BM_JointSetPointTextWithJsonLibrary(benchmark::State& state) {
    nq::cmd::Conn c;
    c.seventh = true;
    for (auto _ : state) {
        nq::cmd::Request r("movej_canfd");
        r.joints("joint", kJoints, 1000.0f, c).flag("follow", true).scaled("expand", 0.0f);
        r.integer("trajectory_mode", 0).integer("radio", 0);
        nq::cmd::RequestText out;
        benchmark::DoNotOptimize(r.print(out));
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_JointSetPointTextWithJsonLibrary);

}  // namespace

int main(int argc, char** argv) {
    NQ_API_Init(0, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
