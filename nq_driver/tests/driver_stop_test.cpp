// How the driver ends: SIGINT and SIGTERM while running and while waiting for the
// controller, and start-up failures of its parameters.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sensor_msgs/msg/joint_state.hpp>

#include "driver_fixture.h"

using namespace driver_test;

namespace {

struct StopCase {
    const char* name;
    int signal;
};
const StopCase kSignals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};

class DriverStopTest : public DriverTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(DriverStopTest, WhileRunningEndsInOrderAndClosesTheConnection) {
    simulate();
    start();
    Recorder<sensor_msgs::msg::JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    std::raise(GetParam().signal);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(sim.wait_closed(command_connection(), 2000ms));
}

TEST_P(DriverStopTest, WhileWaitingForTheControllerEnds) {
    DeadPort dead;
    start({}, dead.port());
    std::this_thread::sleep_for(300ms);
    std::raise(GetParam().signal);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(sim.connections(), 0);
}

TEST_P(DriverStopTest, WhileReconnectingEnds) {
    simulate();
    start();
    Recorder<sensor_msgs::msg::JointState> states(*observer_, "/joint_states");
    ASSERT_TRUE(eventually([&] { return states.count() >= 1; }, 15000ms));
    // The controller stops answering: the probe fails and every new start-up fails too.
    std::atomic_ref<int>(m_nOutTime).store(300);  // the library reads it as an atomic
    sim.on("get_joint_max_speed", nq::sim::no_answer());
    sim.on("get_arm_software_info", nq::sim::no_answer());
    sim.send(command_connection(), nq::sim::close_connection());
    const size_t asked = sim.requests("get_arm_software_info").size();
    ASSERT_TRUE(eventually([&] { return sim.requests("get_arm_software_info").size() >= asked + 2; }, 10000ms));
    std::raise(GetParam().signal);
    EXPECT_EQ(wait_exit(), 0);
}

TEST_P(DriverStopTest, DuringASlowStartUpEndsWithinTheReplyInProgress) {
    // Every start-up answer comes 2.5 s late: the whole sequence would take half a minute.
    nq::sim::StartupProfile slow;
    slow.reply_delay = 2500ms;
    nq::sim::install_startup_profile(sim, slow);
    start();
    ASSERT_TRUE(sim.wait_request("get_current_tool_frame", 20000ms).has_value());
    std::raise(GetParam().signal);
    EXPECT_EQ(wait_exit(8000ms), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, DriverStopTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop while the controller leaves a start-up request unanswered ends the reply
// wait in progress: the driver ends long before that wait's limit (3 s) would pass.
class StopDuringUnansweredStartUp : public DriverTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StopDuringUnansweredStartUp, EndsWithoutWaitingOutTheReply) {
    simulate();
    sim.on(GetParam(), nq::sim::no_answer());
    start();
    ASSERT_TRUE(sim.wait_request(GetParam(), 20000ms).has_value());
    std::this_thread::sleep_for(100ms);  // the wait for the answer runs by now
    const auto stopped = Clock::now();
    std::raise(SIGINT);
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_LT(Clock::now() - stopped, 1500ms);
}

// The connection start-up's first and last queries, and the driver's own push setting after it.
INSTANTIATE_TEST_SUITE_P(Phases, StopDuringUnansweredStartUp,
                         ::testing::Values("get_arm_software_info", "get_realtime_push", "set_realtime_push"),
                         [](const auto& info) { return std::string(info.param); });

// Runs the driver against a listening controller with a parameter file naming its port and
// address, then these parameters (-p after the file, as users give them): 7 when the driver
// refused to start without having connected, else 8.
int refused_before_connecting(const std::vector<std::string>& params) {
    nq::sim::SimController sim;
    const std::string devices = device_file();
    char file[] = "/tmp/nq_driver_params_XXXXXX";
    close(mkstemp(file));
    std::ofstream(file) << "nq_driver:\n  ros__parameters:\n    tcp_port: " << sim.port()
                        << "\n    arm_ip: 127.0.0.1\n";
    std::vector<std::string> args{"nq_driver", "--ros-args", "--params-file", file};
    for (auto p : params) {
        if (p == "arm_configs:=DEVICES") p = "arm_configs:=" + devices;
        args.push_back("-p");
        args.push_back(p);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    const int result = nq_driver_main(static_cast<int>(argv.size()), argv.data());
    std::remove(devices.c_str());
    std::remove(file);
    return result == 1 && sim.connections() == 0 ? 7 : 8;
}

TEST(DriverParameters, BadParametersEndStartUpBeforeTheControllerWait) {
    struct Case {
        const char* name;
        std::vector<std::string> params;
        const char* error;
    };
    const Case cases[] = {
        {"no arm_configs", {}, "Statically typed parameter 'arm_configs' must be initialized."},
        {"missing device file", {"arm_configs:=/nonexistent/devices.yaml"}, "bad file"},
        // Over the file's integer: refused by rclcpp (a second "-p tcp_port" of another type
        // would not be: rcl keeps both and rclcpp takes the integer).
        {"port of the wrong type",
         {"arm_configs:=DEVICES", "tcp_port:=eighty"},
         "tcp_port:=eighty (string) is refused: an integer from 1 to 65535"},
        {"hand flag of the wrong type", {"arm_configs:=DEVICES", "udp_hand:=3"}, "udp_hand"},
        // An address the library cannot connect to by its form, refused rather than waited for.
        {"arm_ip that is no address",
         {"arm_configs:=DEVICES", "arm_ip:=1.2.3.4; rm -rf /"},
         "arm_ip:=1.2.3.4; rm -rf / is refused: a dotted IPv4 address"},
        {"arm_ip as a host name",
         {"arm_configs:=DEVICES", "arm_ip:=localhost"},
         "arm_ip:=localhost is refused: a dotted IPv4 address"},
        {"udp_ip that is no address",
         {"arm_configs:=DEVICES", "udp_ip:=10.0.0.256"},
         "udp_ip:=10.0.0.256 is refused: a dotted IPv4 address"},
        // Read, it would never end.
        {"device file that is a device",
         {"arm_configs:=/dev/zero"},
         "arm_configs:=/dev/zero is refused: not a regular file"},
    };
    // Each case is a whole run of the driver; the runs share this process. The driver writes
    // its own lines to stderr; its log lines go where rcutils writes the console: one stream
    // for every line, chosen once a process when rcutils' logging starts (stderr, or stdout
    // with RCUTILS_LOGGING_USE_STDOUT=1, buffered as RCUTILS_LOGGING_BUFFERED_STREAM says).
    // A later rclcpp::init sets logging up again and keeps that stream. So both are read.
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int refused = refused_before_connecting(c.params);
        const std::string said = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, 7) << c.name;
        EXPECT_NE(said.find(c.error), std::string::npos) << c.name << ": " << said;
    }
}

}  // namespace
