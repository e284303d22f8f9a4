// The simulated controller as a program: the default start-up profile and a
// simulated arm on 127.0.0.1 (or the address given), until SIGINT or SIGTERM. Options: see kUsage.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "sim_arm_profile.h"
#include "sim_gripper.h"
#include "sim_json_reply.h"

namespace {

constexpr const char* kUsage =
    "usage: sim_controller [--port N] [--address A] [--joints 6|7] [--gripper-object N] [--record FILE]\n"
    "                      [--linger S] [--help]\n"
    "  --port N            TCP port to listen on (default 8080; 0: any free port, shown in the start line)\n"
    "  --address A         IPv4 address to listen on and push from (default 127.0.0.1; another loopback address\n"
    "                      such as 127.0.0.2 is a second controller address on this computer)\n"
    "  --joints 6|7        joints of the simulated arm (default 6; 7 reports a seven-joint model)\n"
    "  --gripper-object N  an object N wide (1..1000, gripper units) between the gripper's fingers: a grasp\n"
    "                      closing below N stops on it\n"
    "  --record FILE       append every request received to FILE, one JSON line each:\n"
    "                      {\"connection\":N,\"t\":seconds,\"request\":<the request, or its text when not JSON>}\n"
    "  --linger S          at SIGINT or SIGTERM, go on serving the connections still open until they close,\n"
    "                      at most S seconds (0..60; default 0): a program stopped at the same Ctrl-C still has\n"
    "                      its arm's answers while it stops the arm; a second signal ends it at once\n"
    "  --help              print this help and exit\n";

// A whole decimal number in [low, high]; false for anything else.
bool whole_number(const char* text, long low, long high, int* out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

bool any_open(const nq::sim::SimController& sim) {
    for (int c = 0; c < sim.connections(); ++c)
        if (sim.is_open(c)) return true;
    return false;
}

int refuse(const char* why, const char* what) {
    std::fprintf(stderr, "sim_controller: %s%s\n%s", why, what, kUsage);
    return 2;
}

// The requests' log of --record: one line per request, written through as it
// comes (a test reading the file sees every request answered so far).
class RequestLog {
public:
    RequestLog(std::FILE* file, nq::sim::Clock::time_point start) : file_(file), start_(start) {}
    ~RequestLog() { std::fclose(file_); }
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Runs on the server's thread only.
    void write(const nq::sim::Request& r) {
        line_.assign("{\"connection\":").append(std::to_string(r.connection)).append(",\"t\":");
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.6f", std::chrono::duration<double>(r.arrival - start_).count());
        line_.append(seconds).append(",\"request\":");
        // A parsed request is kept as sent unless its text spans lines; any other as a JSON text.
        if (r.json && r.raw.find_first_of("\r\n") == std::string::npos) {
            line_.append(r.raw);
        } else if (r.json) {
            line_.append(nq::sim::json_text(r.json.get()));
        } else {
            nq::sim::Json text(cJSON_CreateString(r.raw.c_str()), cJSON_Delete);
            line_.append(nq::sim::json_text(text.get()));
        }
        line_.append("}\n");
        std::fwrite(line_.data(), 1, line_.size(), file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_;
    nq::sim::Clock::time_point start_;
    std::string line_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto started = nq::sim::Clock::now();
    int port = 8080;
    int joints = 6;
    int gripper_object = 0;
    std::string address = "127.0.0.1";
    const char* record = nullptr;
    int linger_s = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--port") {
            if (!whole_number(value, 0, 65535, &port))
                return refuse("--port needs a number 0..65535, not ", value ? value : "nothing");
        } else if (option == "--address") {
            if (value == nullptr) return refuse("--address needs an IPv4 address, not ", "nothing");
            address = value;
        } else if (option == "--joints") {
            if (!whole_number(value, 6, 7, &joints))
                return refuse("--joints needs 6 or 7, not ", value ? value : "nothing");
        } else if (option == "--gripper-object") {
            if (!whole_number(value, 1, nq::sim::kSimGripperTravel, &gripper_object))
                return refuse("--gripper-object needs a width 1..1000, not ", value ? value : "nothing");
        } else if (option == "--linger") {
            if (!whole_number(value, 0, 60, &linger_s))
                return refuse("--linger needs seconds 0..60, not ", value ? value : "nothing");
        } else if (option == "--record") {
            if (value == nullptr || *value == '\0') return refuse("--record needs a file name, not ", "nothing");
            record = value;
        } else {
            return refuse("unknown option ", argv[i]);
        }
        ++i;
    }
    std::unique_ptr<RequestLog> log;
    if (record != nullptr) {
        std::FILE* file = std::fopen(record, "ae");
        if (file == nullptr) {
            const std::string why = std::string("--record cannot write to ") + record + ": ";
            return refuse(why.c_str(), std::strerror(errno));
        }
        log = std::make_unique<RequestLog>(file, started);
    }

    // Signals are taken by sigwait below, not by a handler (also when started with
    // SIGINT ignored, as background jobs of a script are).
    signal(SIGINT, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<nq::sim::SimController> sim;
    try {
        sim = std::make_unique<nq::sim::SimController>(static_cast<uint16_t>(port), address);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "sim_controller: cannot listen on TCP port %d of %s: %s\n", port, address.c_str(),
                     e.code().message().c_str());
        return 1;
    }
    // It may serve a stream of set-points for hours: nothing asks it for what came, but the log.
    sim->keep_received(false);
    if (log) sim->on_request([log = log.get()](const nq::sim::Request& r) { log->write(r); });
    nq::sim::StartupProfile profile;
    profile.joints = joints;
    if (joints == 7) profile.product_version = "NQ51-T";
    const auto arm = nq::sim::install_default_arm(*sim, profile);
    if (gripper_object > 0) arm->gripper()->place_object(gripper_object);
    std::printf("sim_controller: listening on %s:%u (%d joints); Ctrl-C stops it\n", address.c_str(), sim->port(),
                joints);
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop, &signal_number);
    // Lingering: served until no connection is open, the time is up or another signal comes.
    const auto give_up = nq::sim::Clock::now() + std::chrono::seconds(linger_s);
    const timespec tick{0, 20'000'000};
    while (nq::sim::Clock::now() < give_up && any_open(*sim) && sigtimedwait(&stop, nullptr, &tick) < 0) {
    }
    std::printf("sim_controller: stopped (%d connections served, %d state datagrams sent)\n", sim->connections(),
                arm->datagrams_sent());
    return 0;
}
