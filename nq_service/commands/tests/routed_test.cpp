// One command of each shape answered by the controller's own reply texts,
// through the library's receive thread and reply routing.
#include <thread>

#include "command_fixture.h"
#include "eventually.h"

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
    // The late answer comes seconds after its command gave up: apart, however busy the machine.
    sim_.on("get_joint_degree",
            nq::sim::answer_after(3000ms, "{\"state\":\"joint_degree\",\"joint\":[9000,0,0,0,0,0]}"));
    nq::store_shared(m_nOutTime, 200);
    float joint[7] = {};
    EXPECT_EQ(Get_Joint_Degree(sock_, joint), NQ_ERR_TIMEOUT);
    // The late answer lands in the record.
    ASSERT_TRUE(nq::sim::eventually([this] { return nq::slot::ready(Get_Joint_Degree_Cmd, idx_); }, kWait));
    sim_.on("get_joint_degree", nq::sim::answer("{\"state\":\"joint_degree\",\"joint\":[1000,0,0,0,0,0]}"));
    nq::store_shared(m_nOutTime, 30000);  // answered at once, however long a busy machine makes that
    ASSERT_EQ(Get_Joint_Degree(sock_, joint), NQ_OK);
    EXPECT_FLOAT_EQ(joint[0], 1.0f);
}
