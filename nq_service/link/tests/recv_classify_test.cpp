// Reply classification: every protocol word gives its code, and table order
// decides between words that contain one another.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/classify.h"
#include "nq_parsers.h"

namespace {

TEST(ReplyClassifier, EveryWordOfTheTableGivesItsCode) {
    const auto words = nq::reply_words();
    ASSERT_EQ(words.size(), 262u);
    std::set<int> codes;
    for (const nq::ReplyWord& row : words) {
        codes.insert(row.code);
        const std::string line = std::string("{\"command\":\"") + row.word + "\",\"state\":true}";
        EXPECT_EQ(Get_Json_KeyCode(line.c_str()), row.code) << row.word;
    }
    EXPECT_EQ(codes.size(), 254u);
    for (int unused : {18, 159, 166, 168, 175, 180, 195, 227, 228, 238, 271}) EXPECT_EQ(codes.count(unused), 0u);
}

// The rule itself: the first word of the table found anywhere in the line.
int first_in_table_order(const std::string& line) {
    for (const nq::ReplyWord& row : nq::reply_words())
        if (line.find(row.word) != std::string::npos) return row.code;
    return 0;
}

TEST(ReplyClassifier, LinesNamingTwoWordsGetTheEarlierOne) {
    const auto words = nq::reply_words();
    for (std::size_t a = 0; a < words.size(); a += 3) {
        for (std::size_t b = 1; b < words.size(); b += 7) {
            for (const std::string& line :
                 {std::string("{\"") + words[a].word + "\":1,\"x\":\"" + words[b].word + "\"}",
                  std::string(words[b].word) + words[a].word, std::string(words[a].word) + "_" + words[b].word}) {
                ASSERT_EQ(Get_Json_KeyCode(line.c_str()), first_in_table_order(line)) << line;
            }
        }
    }
}

struct Case {
    const char* line;
    int code;
};

TEST(ReplyClassifier, OrderAndHandWrittenLines) {
    const Case cases[] = {
        {"{\"command\":\"set_lift_version\",\"state\":true}", 185},
        {"{\"command\":\"set_lift\",\"set_state\":true}", 148},
        {"{\"command\":\"add_waypoint\"}", 73},
        {"{\"point\":[1,2,3]}", 231},
        {"{\"state\":\"joint_state\",\"command\":\"movej\"}", 65},
        {"{\"point\":1,\"command\":\"movel\"}", 231},
        {"{\"command\":\"stop_set_force_sensor\"}", 126},
        {"{\"command\":\"set_force_sensor\"}", 125},
        {"{\"command\":\"set_tool_envelope\"}", 190},
        {"{\"command\":\"get_tool_envelope\"}", 191},
        {"{\"command\":\"set_joint_max_speed\"}", 2},
        {"{\"joint_max_speed\":[1,2,3,4,5,6]}", 1},
        {"{\"state\":\"movec\"}", 189},
        {"{\"state\":\"moves\"}", 189},
        {"{\"get_tool_frame\":1}", 45},
        {"{\"get_work_frame\":1}", 52},
        {"{\"command\":\"set_joint_max_drive_acc\"}", 219},
        {"{\"command\":\"set_collision_stage\",\"collision_state\":true}", 28},
        // Case matters and partial words do not match.
        {"{\"command\":\"MOVEJ\"}", 0},
        {"{\"command\":\"set_lif\"}", 0},
        {"{\"Joint_State\":1}", 0},
        {"{}", 0},
        {"", 0},
        {"not json at all", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Get_Json_KeyCode(c.line), c.code) << c.line;
    EXPECT_EQ(Get_Json_KeyCode(nullptr), 0);
}

// Zone and envelope replies echo names the caller chose; a name holding an
// earlier word of the table must not send the reply elsewhere. A name cannot
// pose as the "command" member, and other lines keep the table's rule.
TEST(ReplyClassifier, RepliesEchoingCallerNamesKeepTheirCode) {
    const Case cases[] = {
        {R"({"command":"get_electronic_fence_list_names","name_list":["a3point","movej_zone"]})", 249},
        {R"({"command":"given_electronic_fence_config","form":1,"form_name":"timer"})", 250},
        {R"({"command":"get_electronic_fence_list_infos","info_list":[{"form_name":"lift_state","form":4}]})", 251},
        {R"({"command": "get_electronic_fence_config","form":4,"form_name":"pose_state"})", 245},
        {R"({"command":"get_virtual_wall_config","form":4,"form_name":"popup"})", 257},
        {R"({"command":"get_tool_envelope","tool_name":"moves","list":[{"name":"point"}]})", 191},
        {R"({"state":"current_tool_frame","tool_name":"point1","pose":[0,0,0,0,0,0]})", 44},
        {R"({"state":"given_work_frame","frame_name":"movej_base","pose":[0,0,0,0,0,0]})", 52},
        {R"({"state":"total_tool_frame","tool_names":["timer_tool","point"]})", 46},
        {R"({"command":"get_program_trajectory_list","list":[{"name":"pick_point"}]})", 235},
        {R"({"state":"get_wifi_net","wifi_net":{"ssid":"popup_point"}})", 209},
        // The name spells a command member, escaped as every quote in a string is.
        {R"({"name_list":["\"command\":\"get_tool_envelope\"","point"]})", 231},
        {R"({"command":"movej","point":1})", 231},
    };
    for (const Case& c : cases) EXPECT_EQ(Get_Json_KeyCode(c.line), c.code) << c.line;
}

}  // namespace
