// A close ends the waits on its connection at once (the query's own limit is a
// minute; it ends within 5 s of the close, however busy the machine), and the
// next connection in the same table entry (under the same socket number, where
// the platform hands it out again) gets its own replies.
#include <thread>

#include "several_arms_cases.h"
#include "several_arms_fixture.h"

namespace nq::test {

void close_during_a_wait(SeveralArms& f) {
    store_shared(m_nOutTime, 60000);
    sim::StartupProfile a_limits;
    a_limits.joint_max_pos = 100000;
    sim::StartupProfile b_limits;
    b_limits.joint_max_pos = 150000;
    SimulatedArm& a = f.started_arm(a_limits);
    SimulatedArm& b = f.add_arm(b_limits);
    ASSERT_GE(a.sock, 32);
    const int a_sock = a.sock;
    const int a_idx = Get_Socket_Idx(a_sock);
    a.sim->on("get_joint_max_pos", sim::no_answer());

    int a_status = -100;
    float a_max[7] = {};
    std::chrono::steady_clock::time_point a_ended{};
    std::thread query([&] {
        a_status = Get_Joint_Max_Pos(a_sock, a_max);
        a_ended = std::chrono::steady_clock::now();
    });
    // The start asked once; the second request is the query's: it waits now.
    EXPECT_TRUE(a.sim->wait_request("get_joint_max_pos", SeveralArms::kWait, 1)) << "the query never asked";
    Arm_Socket_Close(a_sock);
    const auto closed = std::chrono::steady_clock::now();
    a.sock = -1;  // its number may be B's now
    const int b_sock = f.start(b);
    query.join();

    EXPECT_EQ(a_status, NQ_ERR_NO_CONNECTION);
    EXPECT_LT(a_ended - closed, 5s) << "the close did not end the query at once";
    EXPECT_EQ(a_max[0], 0.0f);
    ASSERT_GE(b_sock, 32) << "B's start lost a reply";
    EXPECT_EQ(Get_Socket_Idx(b_sock), a_idx);
    float b_max[7] = {};
    ASSERT_EQ(Get_Joint_Max_Pos(b_sock, b_max), NQ_OK);
    EXPECT_FLOAT_EQ(b_max[0], 150.0f);
}

}  // namespace nq::test
