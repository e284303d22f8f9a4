// A connection through the library's own functions to the simulated controller
// with its default arm, whose state the library receives pushed.
#ifndef NQ_TESTING_TESTS_LIBRARY_ARM_FIXTURE_H
#define NQ_TESTING_TESTS_LIBRARY_ARM_FIXTURE_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "NQ_Service.h"
#include "eventually.h"
#include "free_port.h"
#include "nq_status.h"
#include "sim_arm_profile.h"

namespace nq::sim::test {

class LibraryArm : public ::testing::Test {
protected:
    void start(StartupProfile profile = {}, SimArmConfig config = {}) {
        profile.push_enable = true;
        profile.push_port = free_udp_port();
        arm_ = install_default_arm(sim_, profile, config);
        arm_err_ = -1;
        NQ_API_Init(0, &LibraryArm::notice);
        sock_ = Arm_Socket_Start("127.0.0.1", sim_.port(), 3000);
        ASSERT_GT(sock_, 0);
    }
    void TearDown() override {
        if (sock_ > 0) Arm_Socket_Close(sock_);
        arm_.reset();
    }

    // The latest pushed state once pred holds for it (within 5 s); the last one read otherwise.
    template <class Pred>
    static RobotStatus pushed(Pred pred) {
        RobotStatus s{};
        eventually([&] { return Get_Realtime_Arm_Joint_State(&s) == NQ_OK && pred(s); }, std::chrono::seconds(5));
        return s;
    }

    // The "arm_err" of the last streamed set-point's state line; -1 before any.
    static int arm_err() { return arm_err_.load(); }

    SimController sim_;
    std::unique_ptr<SimArm> arm_;
    int sock_ = -1;

private:
    static void notice(CallbackData data) {
        if (data.codeKey == 1) arm_err_ = data.errCode;
    }
    static inline std::atomic<int> arm_err_{-1};
};

}  // namespace nq::sim::test

#endif  // NQ_TESTING_TESTS_LIBRARY_ARM_FIXTURE_H
