// One command of each shape answered by the controller's own reply texts,
// through the library's receive thread and reply routing.
#include <thread>

#include "command_fixture.h"

using namespace nq::test;

using Routed = Connected;

TEST_F(Routed, AcknowledgementQueryAndPendingRequest) {
    sim_.on("clear_system_err", nq::sim::answer("{\"command\":\"clear_system_err\",\"clear_state\":false}"));
    EXPECT_EQ(Clear_System_Err(sock_, true), 1);

    sim_.on("get_joint_degree", nq::sim::answer("{\"state\":\"joint_degree\",\"joint\":[1000,-2000,3500,0,0,90000]}"));
    float joint[7] = {};
    ASSERT_EQ(Get_Joint_Degree(sock_, joint), NQ_OK);
    EXPECT_FLOAT_EQ(joint[1], -2.0f);
    EXPECT_FLOAT_EQ(joint[5], 90.0f);

    sim_.on("get_log_file", nq::sim::answer("{\"command\":\"get_log_file\",\"set_state\":true}"));
    EXPECT_EQ(Get_Log_File(sock_, true), NQ_OK);
}

TEST_F(Routed, AnswerArrivingAfterItsCommandGaveUpIsNotTakenByTheNext) {
    sim_.on("get_joint_degree", nq::sim::answer_after(std::chrono::milliseconds(kReplyLimitMs + 150),
                                                      "{\"state\":\"joint_degree\",\"joint\":[9000,0,0,0,0,0]}"));
    float joint[7] = {};
    EXPECT_EQ(Get_Joint_Degree(sock_, joint), NQ_ERR_TIMEOUT);
    std::this_thread::sleep_for(300ms);  // the late answer is in the slot now
    sim_.on("get_joint_degree", nq::sim::answer("{\"state\":\"joint_degree\",\"joint\":[1000,0,0,0,0,0]}"));
    ASSERT_EQ(Get_Joint_Degree(sock_, joint), NQ_OK);
    EXPECT_FLOAT_EQ(joint[0], 1.0f);
}
