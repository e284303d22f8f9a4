// Global waypoints against the simulated controller's waypoint store, on six-
// and seven-joint connections.
#include <cstring>

#include "command_fixture.h"
#include "nq_parsers_struct.h"
#include "nq_waypoints.h"
#include "sim_waypoints.h"
#include "text_shape.h"

using namespace nq::test;

namespace {

// Builds a waypoint from a zeroed record, so a copied name keeps its terminating zero and every
// field not set here is 0. The values are picked for the wire checks: 90.0005 carries more digits
// than a thousandth, and the time is text that must not show up in a request.
Waypoint point(const char* name, float first_joint = 10.0f) {
    Waypoint w{};
    std::strncpy(w.point_name, name, sizeof w.point_name - 1);
    const float joints[7] = {first_joint, 90.0005f, -30.5f, 0, 0, 45, 7};
    std::copy(joints, joints + 7, w.joint);
    w.pose.position[0] = 0.5f;
    w.pose.euler.rz = -1.5f;
    std::strcpy(w.work_frame, "World");
    std::strcpy(w.tool_frame, "Arm_Tip");
    std::strcpy(w.time, "caller's time");
    return w;
}

// Reads a JSON array as ints by walking its child list. A null array gives an empty vector, so a
// missing member fails the comparison instead of crashing the test.
std::vector<int> ints(const cJSON* array) {
    std::vector<int> out;
    for (const cJSON* e = array ? array->child : nullptr; e; e = e->next) out.push_back(e->valueint);
    return out;
}

}  // namespace

class Waypoints : public Connected, public ::testing::WithParamInterface<int> {
protected:
    // The simulated store is installed with the same joint count as the connection: 1 connects the
    // seven-joint arm, 0 the six-joint one.
    void SetUp() override {
        connect(GetParam() == 7 ? 1 : 0);
        nq::sim::install_waypoint_store(sim_, GetParam());
    }
    int joints() const { return GetParam(); }
};

TEST_P(Waypoints, AddReadUpdateDelete) {
    ASSERT_EQ(Add_Global_Waypoint(sock_, point("home")), NQ_OK);
    // A name can be added only once; the second add reaches the controller and is refused there.
    EXPECT_EQ(Add_Global_Waypoint(sock_, point("home")), NQ_ERR_CONTROLLER_FALSE);
    auto add = sim_.wait_request("add_global_waypoint", kWait);
    ASSERT_TRUE(add);
    // This compares the order of the members as well as their names.
    EXPECT_EQ(add->members,
              (std::vector<std::string>{"command", "point_name", "joint", "pose", "work_frame", "tool_frame", "time"}));
    // Joints travel as thousandths cut to whole numbers: 90.0005 becomes 90000 and -30.5 becomes
    // -30500. The resize drops the seventh value on a six-joint connection.
    std::vector<int> joint{10000, 90000, -30500, 0, 0, 45000, 7000};
    joint.resize(static_cast<std::size_t>(joints()));
    EXPECT_EQ(ints(add->member("joint")), joint);
    // Positions are scaled by a million and angles by a thousand, so 0.5 gives 500000 and rz -1.5
    // gives -1500.
    EXPECT_EQ(ints(add->member("pose")), (std::vector<int>{500000, 0, 0, 0, 0, -1500}));
    // The time sent has the form of a date and clock time, so the caller's own text was replaced.
    EXPECT_TRUE(has_shape(cJSON_GetStringValue(add->member("time")), "9999-99-99 99:99:99"));

    Waypoint got{};
    ASSERT_EQ(Given_Global_Waypoint(sock_, "home", &got), NQ_OK);
    EXPECT_STREQ(got.point_name, "home");
    // The digits lost on the way out stay lost: 90.0005 reads back as 90.0.
    EXPECT_FLOAT_EQ(got.joint[1], 90.0f);
    EXPECT_FLOAT_EQ(got.joint[6], joints() == 7 ? 7.0f : 0.0f);
    EXPECT_FLOAT_EQ(got.pose.position[0], 0.5f);
    EXPECT_FLOAT_EQ(got.pose.euler.rz, -1.5f);
    EXPECT_STREQ(got.tool_frame, "Arm_Tip");

    EXPECT_EQ(Update_Global_Waypoint(sock_, point("home", 20.0f)), NQ_OK);
    // An update does not create a point; an unknown name is refused.
    EXPECT_EQ(Update_Global_Waypoint(sock_, point("nowhere")), NQ_ERR_CONTROLLER_FALSE);
    ASSERT_EQ(Given_Global_Waypoint(sock_, "home", &got), NQ_OK);
    EXPECT_FLOAT_EQ(got.joint[0], 20.0f);
    EXPECT_EQ(Delete_Global_Waypoint(sock_, "home"), NQ_OK);
    EXPECT_EQ(Given_Global_Waypoint(sock_, "home", &got), NQ_ERR_CONTROLLER_FALSE);
}

TEST_P(Waypoints, PagesWithAFilter) {
    for (const char* n : {"pick_1", "place", "pick_2", "pick_3"})
        ASSERT_EQ(Add_Global_Waypoint(sock_, point(n)), NQ_OK);
    auto list = std::make_unique<WaypointsList>();
    // The filter matches pick_1, pick_2 and pick_3. With two to a page, page 2 holds just pick_3,
    // while the total still counts all three matches.
    list->page_num = 2;
    list->page_size = 2;
    std::strcpy(list->vague_search, "pick");
    ASSERT_EQ(Get_Global_Point_List(sock_, list.get()), NQ_OK);
    EXPECT_EQ(list->total_size, 3);
    EXPECT_STREQ(list->list[0].point_name, "pick_3");
    EXPECT_STREQ(list->list[1].point_name, "");
    EXPECT_EQ(list->page_num, 0);  // the request fields come back cleared
    EXPECT_EQ(list->page_size, 0);

    *list = WaypointsList{};
    // With a zeroed request no paging or filter member is sent, just the command, and the total
    // then covers all four points. Index 1 picks this second list request, not the paged one
    // above.
    ASSERT_EQ(Get_Global_Point_List(sock_, list.get()), NQ_OK);
    auto req = sim_.wait_request("get_global_waypoints_list", kWait, 1);
    EXPECT_EQ(req->members, std::vector<std::string>{"command"});
    EXPECT_EQ(list->total_size, 4);
}

INSTANTIATE_TEST_SUITE_P(Joints, Waypoints, ::testing::Values(6, 7));

using WaypointBounds = Connected;

TEST_F(WaypointBounds, LongPageFillsTheListWith10AndNamesStayInTheirFields) {
    std::string items;
    for (int i = 0; i < 120; ++i)
        items += (i ? "," : "") + std::string("{\"point_name\":\"p") + std::to_string(i) +
                 "\",\"joint\":[0,0,0,0,0,0],\"pose\":[0,0,0,0,0,0],\"work_frame\":\"w\",\"tool_frame\":\"t\","
                 "\"time\":\"2026-01-01 00:00:00\"}";
    sim_.on("get_global_waypoints_list",
            nq::sim::answer("{\"command\":\"get_global_waypoints_list\",\"total_size\":120,\"list\":[" + items + "]}"));
    auto list = std::make_unique<WaypointsList>();
    // The surplus entries are reported as an error, yet the entries that fit are still delivered,
    // up to p99 at index 99.
    ASSERT_EQ(Get_Global_Point_List(sock_, list.get()), NQ_ERR_REPLY_LENGTH);
    EXPECT_STREQ(list->list[99].point_name, "p99");

    // A name field without its terminating zero is read no further than the field.
    Waypoint w = point("x");
    // Overwrites the whole field, its last byte included, so no zero is left inside it; the
    // request must then carry 15 letters and nothing from the fields behind it.
    std::memset(w.point_name, 'n', sizeof w.point_name);
    sim_.on("add_global_waypoint", nq::sim::answer("{\"command\":\"add_global_waypoint\",\"add_state\":true}"));
    EXPECT_EQ(Add_Global_Waypoint(sock_, w), NQ_OK);
    EXPECT_STREQ(cJSON_GetStringValue(sim_.wait_request("add_global_waypoint", kWait)->member("point_name")),
                 std::string(15, 'n').c_str());
    EXPECT_EQ(Given_Global_Waypoint(sock_, "x", nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(Get_Global_Point_List(sock_, nullptr), NQ_ERR_ARGUMENT);
}

namespace {

// Builds a list answer with one entry per name. The total is 3 whatever the number of names, so it
// cannot tell a reader where the page ends.
std::string waypoint_page(std::initializer_list<const char*> names) {
    std::string items;
    for (const char* n : names)
        items.append(items.empty() ? "" : ",")
            .append("{\"point_name\":\"")
            .append(n)
            .append(
                "\",\"joint\":[0,0,0,0,0,0],\"pose\":[0,0,0,0,0,0],\"work_frame\":\"w\",\"tool_frame\":\"t\","
                "\"time\":\"2026-01-01 00:00:00\"}");
    return "{\"command\":\"get_global_waypoints_list\",\"total_size\":3,\"list\":[" + items + "]}";
}

}  // namespace

// A page has no count: its end is the first empty name, so an answer that came
// when nothing waited for it (late, or sent twice) must leave nothing behind
// for the next page.
TEST_F(WaypointBounds, PageAfterAStrayAnswerEndsAtItsOwnLastEntry) {
    sim_.send(0, nq::sim::answer(waypoint_page({"a", "b", "c"})));
    // The stray answer must already be in its slot before the query starts, or the test would not
    // cover the case. This waits up to 3 seconds, 300 rounds of 10 ms.
    for (int i = 0; i < 300 && !nq::slot::ready(Get_Global_Waypoint_List_Cmd, idx_); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(nq::slot::ready(Get_Global_Waypoint_List_Cmd, idx_));

    sim_.on("get_global_waypoints_list", nq::sim::answer(waypoint_page({"z"})));
    auto list = std::make_unique<WaypointsList>();
    ASSERT_EQ(Get_Global_Point_List(sock_, list.get()), NQ_OK);
    EXPECT_STREQ(list->list[0].point_name, "z");
    // Had the three stray entries survived under the new one, this name would be "b".
    EXPECT_STREQ(list->list[1].point_name, "");
}
