// The fixture itself: arms of different models start side by side and each
// connection keeps its own joint count and answers.
#include "link/connection_table.h"
#include "several_arms_cases.h"
#include "several_arms_fixture.h"

namespace nq::test {

void arms_answer_on_their_own_connections(SeveralArms& f) {
    sim::StartupProfile six;
    sim::StartupProfile seven;
    seven.product_version = "NQ51-T";
    seven.joints = 7;
    sim::SimArmConfig at_ten;
    at_ten.joint = sim::Joints{10, 10, 10, 10, 10, 10, 10};
    SimulatedArm& a = f.started_arm(six, at_ten);
    sim::SimArmConfig at_zero;
    at_zero.joint = sim::Joints{};
    SimulatedArm& b = f.started_arm(seven, at_zero);
    ASSERT_GE(a.sock, 32);
    ASSERT_GE(b.sock, 32);
    EXPECT_EQ(SockInfo[Get_Socket_Idx(a.sock)].joint_count, 6);
    EXPECT_EQ(SockInfo[Get_Socket_Idx(b.sock)].joint_count, 7);
    float ja[7] = {};
    float jb[7] = {};
    ASSERT_EQ(Get_Joint_Degree(a.sock, ja), NQ_OK);
    ASSERT_EQ(Get_Joint_Degree(b.sock, jb), NQ_OK);
    EXPECT_FLOAT_EQ(ja[0], 10.0f);
    EXPECT_FLOAT_EQ(jb[0], 0.0f);
}

}  // namespace nq::test
