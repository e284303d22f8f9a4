// Version, network, device, program, zone and waypoint reply parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nq_link.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

namespace {

// Only a lookup key for SockInfo. No connection is opened in these tests.
constexpr int info_seven_joint_sock = 2007;

// Joins n copies with commas and no trailing one, ready to sit inside a JSON array: "1" three
// times gives 1,1,1, and n = 0 gives an empty string.
std::string repeat(const std::string& item, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? "," : "") + item;
    return out;
}

// Version numbers come out as upper-case hex text without padding: 4660 is 0x1234, 255 is FF, 16
// is 10 and 0 is a single 0. The product text is left alone when the line has none.
TEST(InfoParsers, SoftwareVersionAsHex) {
    char plan[50], ctrl[50], k1[50], k2[50], product[52] = "old";
    std::string line = R"({"Plan_version":4660,"Ctrl_version":255,"Real-time_Kernal1":16,"Real-time_Kernal2":0})";
    EXPECT_EQ(Parser_Get_Arm_Software_Version(plan, ctrl, k1, k2, product, line.data()), 0);
    EXPECT_STREQ(plan, "1234");
    EXPECT_STREQ(ctrl, "FF");
    EXPECT_STREQ(k1, "10");
    EXPECT_STREQ(k2, "0");
    EXPECT_STREQ(product, "old");
    line = R"({"Plan_version":4660,"Ctrl_version":"1.2"})";
    // Emptied first, so that finding "1234" again proves the failing call wrote it. Fields are
    // stored one by one until the text in Ctrl_version stops the call with 11.
    std::strcpy(plan, "");
    EXPECT_EQ(Parser_Get_Arm_Software_Version(plan, ctrl, k1, k2, nullptr, line.data()), 11);
    EXPECT_STREQ(plan, "1234");
    // The _E form hands back plain integers instead of hex text and has no output for the product.
    int p = 0, c = 0, a = 0, b = 0;
    line = R"({"Plan_version":1,"Ctrl_version":2,"Real-time_Kernal1":3,"Real-time_Kernal2":4,"Product_version":"x"})";
    EXPECT_EQ(Parser_Get_Arm_Software_Version_E(&p, &c, &a, &b, line.data()), 0);
    EXPECT_EQ(b, 4);
}

TEST(InfoParsers, TextsNeverOverrunTheirFields) {
    ArmSoftwareInfo info;
    // Filled with a non-zero byte so that no terminator is there by chance. The string checks
    // below hold only if the parser ends each text itself.
    std::memset(&info, 0x5a, sizeof info);
    const std::string longtext(400, 'q');
    std::string line = R"({"Product_version":"NQ41-ABCDEF","algorithm_info":{"version":")" + longtext +
                       R"("},"ctrl_info":{"build_time":"t","version":"v"},"dynamic_info":{"model_version":"123456"},)"
                       R"("plan_info":{"build_time":"b","version":"p"}})";
    EXPECT_EQ(Parser_Get_Arm_Software_Info(line.data(), &info), 0);
    // Each text is cut to its own field, leaving room for the terminator: 9 characters of the
    // product, 19 of the 400 in the algorithm version and 4 of "123456".
    EXPECT_STREQ(info.product_version, "NQ41-ABCD");
    EXPECT_EQ(std::strlen(info.algorithm_version), 19u);
    EXPECT_STREQ(info.dynamic_model_version, "1234");
    EXPECT_STREQ(info.plan_version, "p");
    // An empty algorithm_info and an absent one are refused alike with 9.
    line = R"({"Product_version":"x","algorithm_info":{}})";
    EXPECT_EQ(Parser_Get_Arm_Software_Info(line.data(), &info), 9);
    line = R"({"Product_version":"x"})";
    EXPECT_EQ(Parser_Get_Arm_Software_Info(line.data(), &info), 9);

    // The eight extra bytes are a guard. The 400-character version may fill the first
    // NQ_HARDWARE_VERSION_BYTES bytes, terminator included, and the next byte must still be 0x5a.
    char hardware[NQ_HARDWARE_VERSION_BYTES + 8];
    std::memset(hardware, 0x5a, sizeof hardware);
    line = R"({"version":")" + longtext + "\"}";
    EXPECT_EQ(Parser_Get_Arm_Hardware_Version(hardware, line.data()), 0);
    EXPECT_EQ(std::strlen(hardware), NQ_HARDWARE_VERSION_BYTES - 1u);
    EXPECT_EQ(static_cast<unsigned char>(hardware[NQ_HARDWARE_VERSION_BYTES]), 0x5a);

    char ip[20], mask[20], gw[20], mac[20];
    line = R"({"ip":")" + longtext + R"(","mask":"m","gateway":"g","mac":"a"})";
    EXPECT_EQ(Parser_Get_High_Ethernet(ip, mask, gw, mac, line.data()), 0);
    EXPECT_EQ(std::strlen(ip), 19u);
    line = R"({"ip":"i","mask":"m","mac":7})";
    EXPECT_EQ(Parser_Get_Wired_Net(ip, mask, mac, line.data()), 11);
}

TEST(InfoParsers, WifiChannelIsOptional) {
    WiFi_Info w{};
    // A start value the line does not contain: it has to survive a reply without a channel. The
    // mode is cut to four characters, so "ap-mode" reads back as "ap-m".
    w.channel = 42;
    std::string line = R"({"ip":"1","mask":"2","mac":"3","mode":"ap-mode","ssid":"s","password":"p"})";
    EXPECT_EQ(Parser_Get_Wifi_Net(&w, line.data()), 0);
    EXPECT_EQ(w.channel, 42);
    EXPECT_STREQ(w.mode, "ap-m");
    // The last character is the closing brace, so inserting just before it adds a field and keeps
    // the object valid. An optional channel must still be a number when present, so the text "6"
    // gives 11.
    line.insert(line.size() - 1, R"(,"channel":"6")");
    EXPECT_EQ(Parser_Get_Wifi_Net(&w, line.data()), 11);
    EXPECT_STREQ(w.password, "p");
}

TEST(InfoParsers, DevicesAndPush) {
    // Numbers are accepted for the flags, and any non-zero one counts as true, as the status of 2
    // shows.
    GripperState g{};
    std::string line = R"({"status":2,"enable":0,"error":1,"mode":2,"current_force":3,"temperature":4,"actpos":5})";
    EXPECT_EQ(Parser_Get_Gripper_State(line.data(), &g), 0);
    EXPECT_TRUE(g.status);
    EXPECT_FALSE(g.enable);
    EXPECT_EQ(g.actpos, 5);

    // conversin_coe may be missing, but once present it has to be a number.
    ExpandConfig e{};
    line = R"({"rpm_max":1,"rpm_acc":2,"conversin_coe":"x","limit_min":3,"limit_max":4})";
    EXPECT_EQ(Parser_Expand_Get_Config(line.data(), &e), 11);
    line = R"({"rpm_max":1,"rpm_acc":2,"limit_min":3,"limit_max":4})";
    EXPECT_EQ(Parser_Expand_Get_Config(line.data(), &e), 0);

    // The struct starts at zero, so the -1 in force_coordinate is written by the parser to mark a
    // field the line left out. The custom flags are stored as 1 or 0. Unlike the gripper's, enable
    // has to be a real boolean here, and 1 gives 11.
    Realtime_Push_Config push{};
    line = R"({"cycle":1,"enable":true,"port":8089,"ip":"192.168.1.10","custom":{"expand_state":false,)"
           R"("joint_speed":true,"lift_state":false,"arm_current_status":true,"hand":false,"aloha_state":true}})";
    EXPECT_EQ(Parser_Get_Realtime_Push(line.data(), &push), 0);
    EXPECT_EQ(push.force_coordinate, -1);
    EXPECT_TRUE(push.enable);
    EXPECT_EQ(push.aloha_state, 1);
    EXPECT_STREQ(push.ip, "192.168.1.10");
    line = R"({"cycle":1,"enable":1})";
    EXPECT_EQ(Parser_Get_Realtime_Push(line.data(), &push), 11);
}

// With run_state 0 the reply may leave out the program fields. They are set to -1, the loop array
// included, so a caller does not read values of an earlier run.
TEST(InfoParsers, ProgramRunState) {
    int run = -9, id = 0, plan = 0, loops[50] = {}, conts[50] = {}, count = 0, speed = 0, step = 0, edit = 0;
    std::string line = R"({"run_state":0,"edit_id":4})";
    EXPECT_EQ(Parser_Get_Program_Run_State(line.data(), &run, &id, &plan, loops, conts, &count, &speed, &step, &edit),
              0);
    EXPECT_EQ(edit, 4);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(loops[0], -1);
    // loop_num without loop_cont fails with 8, but by then the count of 2 is already stored.
    line = R"({"run_state":1,"plan_speed":1,"step_mode":0,"id":2,"plan_num":3,"loop_num":[2,3]})";
    EXPECT_EQ(Parser_Get_Program_Run_State(line.data(), &run, &id, &plan, loops, conts, &count, &speed, &step, &edit),
              8);
    EXPECT_EQ(count, 2);
    // Eighty entries meet arrays of 50: the count stops at 50 and status 10 reports the cut.
    line = R"({"run_state":1,"plan_speed":1,"step_mode":0,"id":2,"plan_num":3,"loop_num":[)" + repeat("1", 80) +
           R"(],"loop_cont":[)" + repeat("2", 80) + "]}";
    EXPECT_EQ(Parser_Get_Program_Run_State(line.data(), &run, &id, &plan, loops, conts, &count, &speed, &step, &edit),
              10);
    EXPECT_EQ(count, 50);
    count = 1000000;  // a stale count from the caller
    // There is no loop_num to set the count, so the stale one must not be used as a length for the
    // 50-element arrays. The call ends with 11 instead.
    line = R"({"run_state":1,"plan_speed":1,"step_mode":0,"id":2,"plan_num":3,"loop_cont":[1]})";
    EXPECT_EQ(Parser_Get_Program_Run_State(line.data(), &run, &id, &plan, loops, conts, &count, &speed, &step, &edit),
              11);
}

TEST(InfoParsers, ProgramListIsCapped) {
    auto* data = new ProgramTrajectoryData{};
    std::string line = R"({"page_num":1,"page_size":2,"total_size":300,"vague_search":"","list":[)" +
                       repeat(R"({"id":"x","size":3,"speed":4,"trajectory_name":"n"})", 150) + "]}";
    // Set beforehand because the ids in the line are text: such an id is skipped without failing
    // the entry, and the old number stays.
    data->list[0].id = 77;
    EXPECT_EQ(Parser_Get_Program_Trajectory_List(line.data(), data), 10) << "cut, and said so";
    EXPECT_EQ(data->list[0].id, 77) << "a non-number id stays";
    EXPECT_EQ(data->list[99].speed, 4);
    // This entry lacks its size and trajectory_name, and one incomplete entry fails the whole list
    // with 9.
    line = R"({"page_num":1,"page_size":2,"total_size":3,"vague_search":"","list":[{"id":1,"speed":2}]})";
    EXPECT_EQ(Parser_Get_Program_Trajectory_List(line.data(), data), 9);
    delete data;
}

// The form decides which fields are required, and lengths are divided by 1000: a radius of 250
// becomes 0.25 and -9000 becomes -9.0. The same struct is reused throughout, so the checks read
// only what the latest line set.
TEST(InfoParsers, Zones) {
    ElectronicFenceConfig z{};
    // Every form is read back, not just boxes.
    std::string line = R"({"form":2})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_Config(line.data(), &z), 9);
    line = R"({"form":2,"x1":1,"y1":2,"z1":3,"x2":4,"y2":5,"z2":6,"x3":7,"y3":8,"z3":-9000})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_Config(line.data(), &z), 0);
    EXPECT_EQ(z.form, 2);
    EXPECT_FLOAT_EQ(z.z3, -9.0f);
    line = R"({"form":3,"x":1000,"y":2000,"z":3000,"radius":250})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_Config(line.data(), &z), 0);
    EXPECT_FLOAT_EQ(z.radius, 0.25f);
    line =
        R"({"form":1,"x_min_limit":1000,"x_max_limit":2000,"y_min_limit":0,"y_max_limit":0,"z_min_limit":0,"z_max_limit":-500})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_Config(line.data(), &z), 0);
    EXPECT_FLOAT_EQ(z.x_max_limit, 2.0f);
    EXPECT_FLOAT_EQ(z.z_max_limit, -0.5f);
    // given_state is there only when no zone follows. False means refused and gives 1, true
    // without a zone is malformed and gives 11, and a full zone needs no given_state at all.
    line = R"({"given_state":true})";
    EXPECT_EQ(Parser_Given_Electronic_Fence_Config(line.data(), &z), 11);
    line = R"({"given_state":false})";
    EXPECT_EQ(Parser_Given_Electronic_Fence_Config(line.data(), &z), 1);
    line = R"({"form":3,"form_name":"ball","x":1000,"y":2000,"z":3000,"radius":500})";
    EXPECT_EQ(Parser_Given_Electronic_Fence_Config(line.data(), &z), 0);
    EXPECT_FLOAT_EQ(z.radius, 0.5f);

    uint8_t enable = 9;
    int side = 0, region = 0;
    line = R"({"enable_state":true,"in_out_side":1,"effective_region":2})";
    EXPECT_EQ(Parser_Get_Electronic_Fence_Enable(line.data(), &enable, &side, &region), 0);
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(region, 2);

    // One element more than the parser may fill. After 25 entries the count equals the capacity,
    // and the first byte of the extra element must still be 0x5a.
    ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY + 1];
    std::memset(list, 0x5a, sizeof list);
    int count = 0;
    line = R"({"info_list":[)" + repeat(R"({"form_name":"f","form":3,"x":1,"y":2,"z":3,"radius":4})", 25) + "]}";
    EXPECT_EQ(Parser_Get_Electronic_Fence_List_Info(line.data(), list, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(count, NQ_FENCE_LIST_CAPACITY);
    EXPECT_EQ(static_cast<unsigned char>(list[NQ_FENCE_LIST_CAPACITY].form_name[0]), 0x5a);
}

// An empty list is a valid answer with count 0, while a missing list gives 9. Nine entries are
// more than fit, so the first ones are kept with status 10. A get_state of false is a refusal and
// gives 1.
TEST(InfoParsers, ToolEnvelope) {
    ToolEnvelopeList env{};
    std::string line = R"({"tool_name":"t","list":[]})";
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &env), 0);
    EXPECT_STREQ(env.tool_name, "t");
    EXPECT_EQ(env.count, 0);
    line = R"({"tool_name":"t","list":[)" + repeat(R"({"name":"s","radius":1000,"x":0,"y":0,"z":2000})", 9) + "]}";
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &env), 10) << "cut, and said so";
    EXPECT_EQ(env.count, NQ_ENVELOPE_CAPACITY);
    EXPECT_FLOAT_EQ(env.list[4].z, 2.0f);
    line = R"({"get_state":false})";
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &env), 1);
    line = R"({"tool_name":"t"})";
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &env), 9);
}

TEST(InfoParsers, Waypoints) {
    // The parsers are given the socket, not the index, and look up the arm here. The entry has to
    // exist before the first call so that the seventh joint is read.
    SockInfo[2] = {info_seven_joint_sock, 7, 51};
    Waypoint w{};
    // Joints are divided by 1000 and positions by 1000000, so 7000 reads back as 7.0 and the first
    // position as 1.0.
    const std::string point = R"({"point_name":"p1","tool_frame":"t","work_frame":"w","time":"2024-01-01 00:00:00",)"
                              R"("joint":[1000,2000,3000,4000,5000,6000,7000],"pose":[1000000,0,0,0,0,0]})";
    std::string line = point;
    EXPECT_EQ(Parser_Given_Global_Waypoint(info_seven_joint_sock, line.data(), &w), 0);
    EXPECT_FLOAT_EQ(w.joint[6], 7.0f);
    EXPECT_FLOAT_EQ(w.pose.position[0], 1.0f);
    EXPECT_STREQ(w.time, "2024-01-01 00:00:00");
    line = R"({"given_state":false})";
    EXPECT_EQ(Parser_Given_Global_Waypoint(info_seven_joint_sock, line.data(), &w), 1);

    auto* list = new WaypointsList{};
    // total_size is passed on as the controller gave it, 150, even though the line holds 130
    // points and fewer are kept.
    line = R"({"total_size":150,"list":[)" + repeat(point, 130) + "]}";
    EXPECT_EQ(Parser_Get_Global_Waypoints_List(info_seven_joint_sock, line.data(), list), 10) << "cut, and said so";
    EXPECT_EQ(list->total_size, 150);
    EXPECT_STREQ(list->list[99].point_name, "p1");
    line = R"({"total_size":2,"list":[)" + point + R"(,{"point_name":"x"}]})";
    EXPECT_EQ(Parser_Get_Global_Waypoints_List(info_seven_joint_sock, line.data(), list), 9);
    // Three joints are too few for this seven-joint arm. The length status 10 comes back although
    // the point has no pose either.
    line =
        R"({"total_size":2,"list":[{"point_name":"a","tool_frame":"t","work_frame":"w","time":"x","joint":[1,2,3]}]})";
    EXPECT_EQ(Parser_Get_Global_Waypoints_List(info_seven_joint_sock, line.data(), list), 10);
    delete list;
    // SockInfo is shared by the whole process, so the entry is cleared for the tests that follow.
    SockInfo[2] = {};
}

}  // namespace
