// The facade's program, second-generation and waypoint methods: forwarders
// reach their commands, builders fill the records they send.
#include <cstring>
#include <functional>
#include <memory>

#include "NQ_Service.h"
#include "program_fixture.h"
#include "sim_waypoints.h"

using namespace nq::test;

namespace {

// Runs the facade's program, run-mode and waypoint methods against a simulated controller that
// holds a program store and a waypoint store. Plain forwarders are checked by status and by one
// new request each. The overloads that build a record from loose arguments are checked by looking
// into the request they sent, where cut names, scaled numbers and left-out members show. The
// trajectory file test looks at what arrived in the store.
class FacadePrograms : public ProgramStoreTest {
protected:
    void SetUp() override {
        ProgramStoreTest::SetUp();
        nq::sim::install_waypoint_store(sim_, 6);
        // One program is stored beforehand, so the rows that name program 1 have something to
        // update, start and delete.
        store_->add({0, "p", "x", 10});
    }
    NQ_Service service_;
};

TEST_F(FacadePrograms, ForwardersReachTheirCommands) {
    int value = 0;
    char name[] = "renamed";
    ProgramTrajectoryData page{};
    ProgramRunState state{};
    auto shared_state = std::make_shared<ProgramRunState>();
    Waypoint w{};
    // The add, update, lookup and delete rows share this name, so they work on one stored
    // waypoint.
    std::strcpy(w.point_name, "wp");
    auto shared_point = std::make_shared<Waypoint>();
    auto list = std::make_unique<WaypointsList>();
    // The status defaults to NQ_OK, so a row states one just where it expects something else.
    // Order matters: program 1 is deleted after the rows that use it, and the waypoint is added
    // first and deleted last.
    const struct {
        const char* word;
        std::function<int()> call;
        int status = NQ_OK;
    } rows[] = {
        {"update_program_trajectory", [&] { return service_.Service_Update_Program_Trajectory(sock_, 1, 0, name); }},
        {"set_default_run_program", [&] { return service_.Service_Set_Default_Run_Program(sock_, 1); }},
        {"get_default_run_program", [&] { return service_.Service_Get_Default_Run_Program(sock_, &value); }},
        {"plan_speed", [&] { return service_.Service_Set_Plan_Speed(sock_, 20, true); }},
        {"get_program_trajectory_list", [&] { return service_.Service_Get_Program_Trajectory_List(sock_, &page); }},
        {"get_program_run_state", [&] { return service_.Service_Get_Program_Run_State(sock_, &state); }},
        {"get_program_run_state", [&] { return service_.Service_Get_Program_Run_State(sock_, shared_state); }},
        {"set_program_id_start", [&] { return service_.Service_Set_Program_ID_Start(sock_, 1, 0, false); }},
        {"delete_program_trajectory", [&] { return service_.Service_Delete_Program_Trajectory(sock_, 1); }},
        // The simulated arm has no automatic limits and refuses them.
        {"auto_set_joint_limit", [&] { return service_.Service_Auto_Set_Joint_Limit(sock_, 1); },
         NQ_ERR_CONTROLLER_FALSE},
        {"set_arm_run_mode", [&] { return service_.Service_Set_Arm_Run_Mode(sock_, 1); }},
        {"get_arm_run_mode", [&] { return service_.Service_Get_Arm_Run_Mode(sock_, &value); }},
        {"add_global_waypoint", [&] { return service_.Service_Add_Global_Waypoint(sock_, w); }},
        {"update_global_waypoint", [&] { return service_.Service_Update_Global_Waypoint(sock_, w); }},
        {"given_global_waypoint", [&] { return service_.Service_Given_Global_Waypoint(sock_, "wp", &w); }},
        {"given_global_waypoint", [&] { return service_.Service_Given_Global_Waypoint(sock_, "wp", shared_point); }},
        {"get_global_waypoints_list", [&] { return service_.Service_Get_Global_Point_List(sock_, list.get()); }},
        {"delete_global_waypoint", [&] { return service_.Service_Delete_Global_Waypoint(sock_, "wp"); }},
    };
    for (const auto& r : rows) {
        // Some commands appear in two rows, once for the raw pointer and once for the shared one.
        // Counting before each call makes every row prove a request of its own instead of leaning
        // on an earlier one.
        const std::size_t before = sim_.requests(r.word).size();
        EXPECT_EQ(r.call(), r.status) << r.word;
        EXPECT_EQ(sim_.requests(r.word).size(), before + 1) << r.word;
    }
    EXPECT_STREQ(shared_point->point_name, "wp");
}

TEST_F(FacadePrograms, WaypointBuilderCutsNamesAndReadsTheConnectionsJoints) {
    float six[6] = {1, 2, 3, 4, 5, 6};  // a six-joint arm's array: nothing past it is read
    Pose pose{};
    // Positions go out as integers multiplied by 1,000,000, so 0.25 must appear as 250000 in the
    // third element of the pose.
    pose.position[2] = 0.25f;
    ASSERT_EQ(service_.Service_Add_Global_Waypoint(sock_, "twenty_characters_xx", "fourteen_chars", "tool_fourteen_",
                                                   six, pose),
              NQ_OK);
    auto add = sim_.wait_request("add_global_waypoint", kWait);
    // The point name keeps 15 of its 20 characters, while the two frame names below keep 11 of
    // their 14.
    EXPECT_STREQ(cJSON_GetStringValue(add->member("point_name")), "twenty_characte");
    EXPECT_STREQ(cJSON_GetStringValue(add->member("work_frame")), "fourteen_ch");
    EXPECT_STREQ(cJSON_GetStringValue(add->member("tool_frame")), "tool_fourte");
    EXPECT_EQ(cJSON_GetArraySize(add->member("joint")), 6);
    EXPECT_EQ(cJSON_GetArrayItem(add->member("pose"), 2)->valueint, 250000);
    // The caller passes the long name again, so the update has to cut it as the add did to name
    // the waypoint just stored.
    EXPECT_EQ(service_.Service_Update_Global_Waypoint(sock_, "twenty_characters_xx", "w", "t", six, pose), NQ_OK);
    EXPECT_EQ(service_.Service_Add_Global_Waypoint(sock_, "x", "w", "t", nullptr, pose), NQ_ERR_ARGUMENT);
}

TEST_F(FacadePrograms, PagedOverloadsFillTheRequestAndRefuseAnEmptyPointer) {
    char search[] = "a search text much longer than the thirty-one characters of its field";
    auto page = std::make_shared<ProgramTrajectoryData>();
    EXPECT_EQ(service_.Service_Get_Program_Trajectory_List(sock_, 1, 5, search, page), NQ_OK);
    auto req = sim_.wait_request("get_program_trajectory_list", kWait);
    EXPECT_EQ(cJSON_GetObjectItem(req->json.get(), "page_size")->valueint, 5);
    // The search text is cut to its first 31 characters and the call still succeeds, so a long
    // search silently becomes a shorter one.
    EXPECT_STREQ(cJSON_GetStringValue(req->member("vague_search")), std::string(search, 31).c_str());

    auto points = std::make_shared<WaypointsList>();
    char none[] = "";
    EXPECT_EQ(service_.Service_Get_Global_Point_List(sock_, 2, 3, none, points), NQ_OK);
    auto wreq = sim_.wait_request("get_global_waypoints_list", kWait);
    // Comparing the full list of members checks their order too, and shows that no search member
    // is sent for this call.
    EXPECT_EQ(wreq->members, (std::vector<std::string>{"command", "page_num", "page_size"}));

    std::shared_ptr<ProgramTrajectoryData> no_page;
    std::shared_ptr<WaypointsList> no_points;
    std::shared_ptr<ProgramRunState> no_state;
    std::shared_ptr<Waypoint> no_point;
    EXPECT_EQ(service_.Service_Get_Program_Trajectory_List(sock_, 1, 5, search, no_page), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Global_Point_List(sock_, 1, 5, search, no_points), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Program_Run_State(sock_, no_state), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Given_Global_Waypoint(sock_, "x", no_point), NQ_ERR_ARGUMENT);
}

TEST_F(FacadePrograms, TrajectoryFileByPathAndSaveFile) {
    const std::string path = write_file("traj.txt", "line\r\n");
    // The record deliberately names another file. The path argument must win over it, which the
    // stored body below confirms.
    Send_Project_Params p = params("/elsewhere/ignored.txt");
    // params() was given a different path, so the length is set to match the file that is really
    // sent.
    p.project_path_len = static_cast<int>(path.size());
    int err_line = -1;
    EXPECT_EQ(service_.Service_Send_TrajectoryFile(sock_, path.c_str(), p, &err_line), NQ_OK);
    EXPECT_EQ(store_->programs().back().body, "line\r\n");
    // This overload has no path argument and takes the path from the record, so the record must
    // name the real file.
    EXPECT_EQ(service_.Service_Send_TrajectoryFile(sock_, params(path), &err_line), NQ_OK);
    // 300 characters exceed what a path may hold; the call reports that with its own status
    // instead of sending a cut path.
    const std::string too_long(300, 'p');
    EXPECT_EQ(service_.Service_Send_TrajectoryFile(sock_, too_long.c_str(), p, &err_line), NQ_ERR_PATH_TOO_LONG);
    int total = 0;
    // The temporary string behind c_str() lives until the whole expression ends, so the pointer
    // stays valid throughout the call.
    EXPECT_EQ(service_.Service_Save_Trajectory(sock_, (dir_ / "drag.txt").string().c_str(), &total), NQ_OK);
    EXPECT_EQ(total, 3);
}

}  // namespace
