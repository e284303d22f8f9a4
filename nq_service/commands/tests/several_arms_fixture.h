// Two or three simulated arms driven by one process, each behind its own
// simulated controller and started through Arm_Socket_Start, as a cell with
// several arms uses the library. The table in several_arms_test.cpp runs one
// case of one arm's failure, query, save, upload or stall and checks what
// another arm's caller gets.
#ifndef NQ_COMMANDS_TESTS_SEVERAL_ARMS_FIXTURE_H
#define NQ_COMMANDS_TESTS_SEVERAL_ARMS_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "nq_status.h"
#include "sim_arm.h"
#include "sim_arm_profile.h"
#include "sim_controller.h"
#include "startup_profile.h"

namespace nq::test {

using namespace std::chrono_literals;

// One arm: its controller, the simulated arm behind it and the library's socket.
struct SimulatedArm {
    sim::StartupProfile profile;
    sim::SimArmConfig config;
    std::unique_ptr<sim::SimController> sim;
    std::unique_ptr<sim::SimArm> arm;  // destroyed before sim
    int sock = -1;
};

// Closes the arm's connection and forgets its socket.
inline void close_arm(SimulatedArm& a) {
    Arm_Socket_Close(a.sock);
    a.sock = -1;
}

class SeveralArms;

// One row of the table: a named case run on a fresh fixture in its own process.
struct SeveralArmsCase {
    const char* name;
    void (*run)(SeveralArms& fixture);
};

// Names the row in messages.
inline void PrintTo(const SeveralArmsCase& c, std::ostream* os) { *os << c.name; }

// Public: the cases are free functions of the table.
class SeveralArms : public ::testing::TestWithParam<SeveralArmsCase> {
public:
    // A wait that should end long before this has hung (a busy machine stretches one to seconds).
    static constexpr sim::Millis kWait{30000};

    void SetUp() override {
        NQ_API_Init(0, nullptr);
        // Every answer comes, however long a busy machine makes it: a row whose controller
        // stays silent lowers the limit for that query.
        store_shared(m_nOutTime, static_cast<int>(kWait.count()));
    }
    void TearDown() override {
        for (auto& a : arms_) {
            if (a->sock >= 32) Arm_Socket_Close(a->sock);
            a->arm.reset();
            a->sim.reset();
        }
    }

    // A controller serving the default profile and arm; not started yet. Its
    // joint count follows the profile's.
    SimulatedArm& add_arm(sim::StartupProfile profile = {}, sim::SimArmConfig config = {}) {
        auto a = std::make_unique<SimulatedArm>();
        a->profile = profile;
        config.joints = profile.joints;
        a->config = config;
        a->sim = std::make_unique<sim::SimController>();
        a->arm = sim::install_default_arm(*a->sim, a->profile, a->config);
        arms_.push_back(std::move(a));
        return *arms_.back();
    }

    // A controller with room for a few KB that answers "run_project" and then
    // stops reading: an upload's body stalls on it. Not started yet.
    SimulatedArm& arm_that_stalls_uploads() {
        SimulatedArm& a = add_arm();
        a.sim->limit_receive_buffer(4096);
        a.sim->on("run_project", [&a](const sim::Request&) {
            a.sim->pause_reading(true);
            return sim::answer("{\"command\":\"run_project\",\"project_state\":true}");
        });
        return a;
    }

    // Arm_Socket_Start on arm a's controller; its result (a socket or a status).
    int start(SimulatedArm& a) {
        a.sock = Arm_Socket_Start("127.0.0.1", a.sim->port(), 5000);
        return a.sock;
    }

    // add_arm + start, asserting a socket.
    SimulatedArm& started_arm(sim::StartupProfile profile = {}, sim::SimArmConfig config = {}) {
        SimulatedArm& a = add_arm(profile, config);
        EXPECT_GE(start(a), 32) << "start of arm " << arms_.size() - 1;
        return a;
    }

    std::vector<std::unique_ptr<SimulatedArm>> arms_;
};

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_SEVERAL_ARMS_FIXTURE_H
