// A connection started the usual way against the simulated controller's
// default profile: gripper, hand and force sensors answer through the whole
// receive path; tests override single words with sim_.on(...).
#ifndef NQ_COMMANDS_TESTS_DEVICE_FIXTURE_H
#define NQ_COMMANDS_TESTS_DEVICE_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "link/shared_int.h"
#include "nq_commands.h"
#include "nq_link.h"
#include "nq_status.h"
#include "sim_arm_profile.h"
#include "sim_device.h"
#include "wire_text.h"

namespace nq::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SimDevices : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
        arm_.reset();
    }

    void start(const sim::StartupProfile& p) {
        if (sock_ > 0) Arm_Socket_Close(sock_);
        NQ_API_Init(0, nullptr);
        arm_ = sim::install_default_arm(sim_, p);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
    }
    static sim::StartupProfile seven_joints() {
        sim::StartupProfile p;
        p.product_version = "NQ51-T";
        p.joints = 7;
        return p;
    }

    static long long ms_since(Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    }

    sim::SimController sim_;
    std::unique_ptr<sim::SimArm> arm_;
    int sock_ = -1;
};

}  // namespace nq::test

#endif  // NQ_COMMANDS_TESTS_DEVICE_FIXTURE_H
