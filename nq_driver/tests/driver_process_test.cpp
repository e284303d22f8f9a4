// The nq_driver program as a process: its start-up lines, its push configuration
// and its exit status on SIGINT.
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "driver_fixture.h"

using namespace driver_test;

namespace {

std::vector<std::string> as_ros_parameters(const std::vector<std::string>& params) {
    std::vector<std::string> args{"--ros-args"};
    for (const auto& p : params) {
        args.push_back("-p");
        args.push_back(p);
    }
    return args;
}

struct CommandLine {
    std::vector<std::string> args;  // after the program's name
};

class DriverProcess {
public:
    explicit DriverProcess(const std::vector<std::string>& params)
        : DriverProcess(CommandLine{as_ros_parameters(params)}) {}
    explicit DriverProcess(const CommandLine& line) {
        char path[] = "/tmp/nq_driver_out_XXXXXX";
        const int fd = mkstemp(path);
        output_ = path;
        std::vector<std::string> args{NQ_DRIVER_EXE};
        args.insert(args.end(), line.args.begin(), line.args.end());
        pid_ = fork();
        if (pid_ == 0) {
            // The program starts with no signal blocked, whatever the forking thread had.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fd);
    }
    ~DriverProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(output_.c_str());
    }
    std::string output() const {
        std::ifstream in(output_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Exit status after the signal, or -1 when it did not end in time.
    int stop(int signal) {
        kill(pid_, signal);
        return exit_status();
    }
    // Exit status once it ended, or -1 when it did not end in time.
    int exit_status() {
        int status = 0;
        for (int i = 0; i < 1500; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    std::string output_;
    pid_t pid_ = -1;
};

TEST(DriverProgram, StartUpLinesPushConfigurationAndSigint) {
    nq::sim::SimController sim;
    const auto arm = nq::sim::install_default_arm(sim);
    const uint16_t udp_port = free_udp_port();
    const std::string devices = device_file();
    DriverProcess driver({"arm_configs:=" + devices, "arm_ip:=127.0.0.1", "tcp_port:=" + std::to_string(sim.port()),
                          "udp_ip:=127.0.0.1", "udp_port:=" + std::to_string(udp_port), "udp_cycle:=10",
                          "arm_type:=NQ_zev28"});
    const std::string configured =
        "UDP_Configuration is cycle:10ms,port:" + std::to_string(udp_port) + ",force_coordinate:0,ip:127.0.0.1";
    ASSERT_TRUE(eventually([&] { return driver.output().find(configured) != std::string::npos; }, 20000ms))
        << driver.output();
    EXPECT_NE(driver.output().find("NQ_zev28_driver is running "), std::string::npos);
    EXPECT_NE(driver.output().find("product_version = "), std::string::npos);
    const auto push = sim.wait_request("set_realtime_push", 1000ms);
    ASSERT_TRUE(push.has_value());
    EXPECT_EQ(cJSON_GetNumberValue(push->member("cycle")), 2);  // 10 / 5
    EXPECT_TRUE(cJSON_IsTrue(push->member("enable")));
    EXPECT_STREQ(cJSON_GetStringValue(push->member("ip")), "127.0.0.1");
    EXPECT_EQ(driver.stop(SIGINT), 0) << driver.output();
    std::remove(devices.c_str());
}

TEST(DriverProgram, WaitsForTheControllerUntilSigint) {
    DeadPort dead;
    const std::string devices = device_file();
    DriverProcess driver({"arm_configs:=" + devices, "arm_ip:=127.0.0.1", "tcp_port:=" + std::to_string(dead.port())});
    ASSERT_TRUE(eventually([&] { return driver.output().find("Waiting for connect") != std::string::npos; }, 10000ms));
    // Refused on loopback: the probe reports it after its connect.
    EXPECT_NE(driver.output().find("********************Connect faile check your connect!**************"),
              std::string::npos)
        << driver.output();
    EXPECT_EQ(driver.stop(SIGINT), 0) << driver.output();
    std::remove(devices.c_str());
}

// A value the driver cannot honour ends it at once, before it connects: status 1 and one
// line, on the console, that names the parameter, the value and what is allowed.
TEST(DriverProgram, RefusesEachNumericParameterOutsideItsRangeWithOneLine) {
    DeadPort dead;
    const std::string devices = device_file();
    const std::vector<std::pair<std::string, std::string>> rows{
        {"tcp_port:=0", "an integer from 1 to 65535"},
        {"udp_port:=70000", "an integer from 1 to 65535"},
        {"arm_dof:=8", "6 or 7"},
        {"udp_cycle:=0", "a multiple of 5 from 5 to 1000 ms"},
        {"udp_cycle:=7", "a multiple of 5 from 5 to 1000 ms"},
        {"udp_force_coordinate:=-1", "an integer from 0 to 65534"},
        {"trajectory_mode:=256", "an integer from 0 to 255"},
        {"radio:=-1", "an integer from 0 to 255"},
    };
    for (const auto& [given, allowed] : rows) {
        DriverProcess driver(
            {"arm_configs:=" + devices, "arm_ip:=127.0.0.1", "tcp_port:=" + std::to_string(dead.port()), given});
        EXPECT_EQ(driver.exit_status(), 1) << given;
        const std::string out = driver.output();
        EXPECT_NE(out.find("[nq_driver]: " + given + " is refused: " + allowed + "\n"), std::string::npos)
            << given << "\n"
            << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << given << "\n" << out;
    }
    std::remove(devices.c_str());
}

// What the driver takes outside --ros-args is --help only: an argument it does not take, there
// or among the ROS arguments, ends it before it starts ROS 2 with status 2 and one line that
// names the argument and says how parameters are given.
TEST(DriverProgram, RefusesUnknownArgumentsWithOneLineAndHelpPrintsTheUsage) {
    const std::string how = "; parameters are given as --ros-args -p name:=value (nq_driver --help lists them)\n";
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string says;  // the whole line for a refusal; empty: rcl's words, then how
    };
    const std::vector<Row> rows{
        {{"--bogus"}, 2, "nq_driver: unknown argument '--bogus'" + how},
        {{"--ros-args", "--bogus"}, 2, "nq_driver: unknown ROS argument '--bogus'" + how},
        {{"--ros-args", "-p", "udp_cycle:=20", "--bogus", "-x"},
         2,
         "nq_driver: unknown ROS arguments '--bogus', '-x'" + how},
        {{"udp_cycle:=20", "--ros-args", "-p", "arm_ip:=127.0.0.1"},
         2,
         "nq_driver: unknown argument 'udp_cycle:=20'" + how},
        {{"--ros-args", "-p"}, 2, ""},
        {{"--help"}, 0, "usage: nq_driver [--help] [--ros-args [-p name:=value]... [--params-file file]...]\n"},
        {{"--ros-args", "-p", "udp_cycle:=20", "--", "-h"}, 0, "udp_cycle             Period of the state push"},
    };
    for (const Row& row : rows) {
        DriverProcess driver(CommandLine{row.args});
        const std::string name = ::testing::PrintToString(row.args);
        EXPECT_EQ(driver.exit_status(), row.status) << name;
        const std::string out = driver.output();
        if (row.says.empty()) {
            EXPECT_TRUE(out.starts_with("nq_driver: ") && out.ends_with(how)) << name << "\n" << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << name << "\n" << out;
        } else if (row.status != 0) {
            EXPECT_EQ(out, row.says) << name;
        } else {
            EXPECT_NE(out.find(row.says), std::string::npos) << name << "\n" << out;
        }
    }
}

}  // namespace
