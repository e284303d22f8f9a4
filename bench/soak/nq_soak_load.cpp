// The library's load for the soak (bench/soak/soak.py): one thread per arm
// connects, has the controller push to it, then asks a query, a pending-request
// setting and a joint move back to back for as long as it runs. A call that
// fails makes it probe the connection and, when the probe fails too, close and
// start again, as a program that serves an arm for days does; so does a push
// that stops for 3 s (a restarted controller pushes nothing until told to).
// Every second it prints one JSON line: the counts so far, the push periods of
// that second (0.1 ms buckets) and the library's own tables. SIGTERM or SIGINT
// ends it: each arm finishes its call, and one still running 20 s later is
// counted lost.
// Usage: nq_soak_load --here A [--arm ADDRESS:PORT:PUSH_PORT]...
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/connection_queues.h"
#include "nq_commands.h"
#include "nq_lift.h"
#include "nq_link.h"
#include "nq_motion.h"
#include "nq_realtime.h"
#include "nq_routing.h"
#include "nq_status.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double now_s() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct Counts {
    long sent = 0, ok = 0;
    std::map<int, long> aborted;  // by status
};

struct Arm {
    std::string address;
    int port = 0;
    int push_port = 0;
    std::atomic<int> sock{-1};
    std::atomic<double> last_push{0};
    std::atomic<double> call_since{0};  // 0: not in a call
    std::thread thread;

    std::mutex m;  // guards what the reporter reads below
    Counts requests, goals;
    long reconnects = 0;
    std::map<int, long> connect_failed;  // by status
    std::map<int, long> periods;         // 0.1 ms buckets, this second
    double period_max_ms = 0;
};

std::vector<std::unique_ptr<Arm>> arms;
std::atomic<bool> stopping{false};
std::string here;

void on_push(RobotStatus, RobotStatusOrigin origin) {
    const double t = now_s();
    for (auto& a : arms) {
        if (a->sock.load() != origin.socket || origin.socket < 0) continue;
        const double before = a->last_push.exchange(t);
        if (before <= 0) return;
        const double ms = (t - before) * 1000.0;
        std::lock_guard<std::mutex> lock(a->m);
        ++a->periods[static_cast<int>(ms * 10.0)];
        a->period_max_ms = std::max(a->period_max_ms, ms);
        return;
    }
}

// A call counted: sent, then succeeded or aborted with its status.
template <typename Call>
int counted(Arm& a, Counts Arm::*which, Call call) {
    {
        std::lock_guard<std::mutex> lock(a.m);
        ++(a.*which).sent;
    }
    a.call_since = now_s();
    const int status = call();
    a.call_since = 0;
    std::lock_guard<std::mutex> lock(a.m);
    if (status == NQ_OK)
        ++(a.*which).ok;
    else
        ++(a.*which).aborted[status];
    return status;
}

void pause_unless_stopping(std::chrono::milliseconds d) {
    const auto until = Clock::now() + d;
    while (!stopping && Clock::now() < until) std::this_thread::sleep_for(20ms);
}

// Started, with the controller pushing to here:push_port every 5 ms. -1 when not.
int start(Arm& a) {
    int sock = Arm_Socket_Start(a.address.c_str(), a.port, 5000);
    if (sock < 32) {
        std::lock_guard<std::mutex> lock(a.m);
        ++a.connect_failed[sock];
        return -1;
    }
    Realtime_Push_Config c{};
    int status = Get_Realtime_Push(sock, &c);
    if (status == NQ_OK && !(c.enable && c.cycle == 1 && c.port == a.push_port && here == c.ip)) {
        c.enable = true;
        c.cycle = 1;
        c.port = a.push_port;
        std::snprintf(c.ip, sizeof c.ip, "%s", here.c_str());
        status = Set_Realtime_Push(sock, c);
        // The library opens the push port only while a connection starts.
        Arm_Socket_Close(sock);
        sock = status == NQ_OK ? Arm_Socket_Start(a.address.c_str(), a.port, 5000) : -1;
        if (sock < 32 && status == NQ_OK) status = sock;
    }
    if (status != NQ_OK) {
        if (sock >= 32) Arm_Socket_Close(sock);
        std::lock_guard<std::mutex> lock(a.m);
        ++a.connect_failed[status];
        return -1;
    }
    a.last_push = 0;
    a.sock = sock;
    Realtime_Arm_Joint_State_Origin(on_push);
    return sock;
}

void close_arm(Arm& a) {
    const int sock = a.sock.exchange(-1);
    if (sock >= 32) Arm_Socket_Close(sock);
}

void serve(Arm& a) {
    const float targets[2][7] = {{0, 10, 20, 0, 30, 0, 0}, {20, -10, 40, 10, 10, 20, 0}};
    double connected_at = 0;
    for (long n = 0; !stopping; ++n) {
        int sock = a.sock.load();
        if (sock < 0) {
            sock = start(a);
            if (sock < 0) {
                pause_unless_stopping(500ms);
                continue;
            }
            connected_at = now_s();
        }
        float joints[7] = {};
        Pose pose{};
        uint16_t err[24] = {};
        uint8_t err_count = 0;
        bool failed = counted(a, &Arm::requests,
                              [&] { return Get_Current_Arm_State(sock, joints, &pose, err, &err_count); }) != NQ_OK;
        failed |= counted(a, &Arm::requests, [&] { return Set_Lift_Speed_Block(sock, 50); }) != NQ_OK;
        if (!stopping)
            failed |= counted(a, &Arm::goals, [&] { return Movej_Cmd(sock, targets[n % 2], 50, 0, 0, true); }) != NQ_OK;
        const double push_age = now_s() - std::max(a.last_push.load(), connected_at);
        if ((failed && Arm_Socket_State(sock) != NQ_OK) || push_age > 3.0) {
            close_arm(a);
            std::lock_guard<std::mutex> lock(a.m);
            ++a.reconnects;
        }
    }
}

std::string json_counts(const Counts& c) {
    std::string s = "{\"sent\":" + std::to_string(c.sent) + ",\"ok\":" + std::to_string(c.ok) + ",\"aborted\":{";
    const char* sep = "";
    for (const auto& [status, n] : c.aborted) {
        s += sep + ("\"" + std::to_string(status) + "\":" + std::to_string(n));
        sep = ",";
    }
    return s + "}}";
}

// One line: the sum over the arms; lost counts calls still running at the end.
void report(int lost) {
    Counts requests, goals;
    long reconnects = 0;
    std::map<int, long> connect_failed, periods;
    double period_max = 0;
    double oldest_call = 0;
    const double t = now_s();
    for (auto& a : arms) {
        std::lock_guard<std::mutex> lock(a->m);
        for (auto [mine, sum] : {std::pair{&a->requests, &requests}, std::pair{&a->goals, &goals}}) {
            sum->sent += mine->sent;
            sum->ok += mine->ok;
            for (const auto& [status, n] : mine->aborted) sum->aborted[status] += n;
        }
        reconnects += a->reconnects;
        for (const auto& [status, n] : a->connect_failed) connect_failed[status] += n;
        for (const auto& [bucket, n] : a->periods) periods[bucket] += n;
        a->periods.clear();
        period_max = std::max(period_max, a->period_max_ms);
        a->period_max_ms = 0;
        const double since = a->call_since.load();
        if (since > 0) oldest_call = std::max(oldest_call, t - since);
    }
    std::string line = "{\"t\":" + std::to_string(t) + ",\"requests\":" + json_counts(requests) +
                       ",\"goals\":" + json_counts(goals) + ",\"reconnects\":" + std::to_string(reconnects) +
                       ",\"connect_failed\":{";
    const char* sep = "";
    for (const auto& [status, n] : connect_failed) {
        line += sep + ("\"" + std::to_string(status) + "\":" + std::to_string(n));
        sep = ",";
    }
    line += "},\"periods\":{";
    sep = "";
    for (const auto& [bucket, n] : periods) {
        line += sep + ("\"" + std::to_string(bucket) + "\":" + std::to_string(n));
        sep = ",";
    }
    line += "},\"period_max_ms\":" + std::to_string(period_max) + ",\"oldest_call_s\":" + std::to_string(oldest_call) +
            ",\"tables\":{\"connections\":" + std::to_string(m_nSockInfoLen) +
            ",\"pending\":" + std::to_string(m_nSockeRIinfosLen) + ",\"queued\":" + std::to_string(nq::queued_texts()) +
            "}" + (lost >= 0 ? ",\"lost\":" + std::to_string(lost) : std::string()) + "}\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

bool parse_arm(const char* text, Arm* a) {
    const std::string s = text;
    const auto c1 = s.find(':');
    const auto c2 = s.find(':', c1 == std::string::npos ? c1 : c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) return false;
    a->address = s.substr(0, c1);
    a->port = std::atoi(s.substr(c1 + 1, c2 - c1 - 1).c_str());
    a->push_port = std::atoi(s.substr(c2 + 1).c_str());
    return a->port > 0 && a->port < 65536 && a->push_port > 0 && a->push_port < 65536;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--here") == 0) {
            here = argv[i + 1];
        } else if (std::strcmp(argv[i], "--arm") == 0) {
            auto a = std::make_unique<Arm>();
            if (!parse_arm(argv[i + 1], a.get())) {
                std::fprintf(stderr, "nq_soak_load: --arm needs ADDRESS:PORT:PUSH_PORT, not %s\n", argv[i + 1]);
                return 2;
            }
            arms.push_back(std::move(a));
        } else {
            std::fprintf(stderr, "nq_soak_load: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (here.empty() || arms.empty() || argc % 2 == 0) {
        std::fputs("usage: nq_soak_load --here ADDRESS --arm ADDRESS:PORT:PUSH_PORT [--arm ...]\n", stderr);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    NQ_API_Init(0, nullptr);
    for (auto& a : arms) a->thread = std::thread(serve, std::ref(*a));

    std::thread reporter([] {
        auto next = Clock::now() + 1s;
        while (!stopping) {
            std::this_thread::sleep_until(next);
            next += 1s;
            if (!stopping) report(-1);
        }
    });
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    stopping = true;
    reporter.join();
    // A call still running 20 s after the stop never got its result.
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline &&
           std::any_of(arms.begin(), arms.end(), [](const auto& a) { return a->call_since.load() > 0; }))
        std::this_thread::sleep_for(50ms);
    int lost = 0;
    for (auto& a : arms) lost += a->call_since.load() > 0 ? 1 : 0;
    report(lost);
    if (lost > 0) std::_Exit(3);
    for (auto& a : arms) {
        a->thread.join();
        close_arm(*a);
    }
    return 0;
}
