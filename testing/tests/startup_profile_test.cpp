// The start-up profile's answers are replies the library classifies as the
// answers of the start-up queries.
#include <gtest/gtest.h>

#include "nq_parsers.h"
#include "startup_profile.h"

using namespace nq::sim;

// Works on text alone, with no arm or socket: replies built from a default profile go straight to
// the classifier.
TEST(StartupProfile, EveryAnswerIsClassifiedAsItsQuerysReply) {
    StartupProfile p;
    const struct {
        std::string line;
        // The four joint-limit replies share one builder, so only their names can earn them the
        // distinct codes 1, 12, 13 and 14.
        int code;
    } cases[] = {
        {software_info_reply(p), 207},
        {tool_frame_reply(p), 44},
        {work_frame_reply(p), 51},
        {install_pose_reply(p), 167},
        {joint_limits_reply("joint_max_speed", "joint_speed", 1, 6), 1},
        {joint_limits_reply("joint_max_acc", "joint_acc", 1, 6), 12},
        {joint_limits_reply("joint_min_pos", "min_pos", 1, 6), 13},
        {joint_limits_reply("joint_max_pos", "max_pos", 1, 7), 14},
        {realtime_push_reply(p), 230},
    };
    // A mismatch doesn't end the loop, and the printed line tells which reply failed.
    for (const auto& c : cases) EXPECT_EQ(Get_Json_KeyCode(c.line.c_str()), c.code) << c.line;
}
