// The facade's drag-teaching, lift and safety-zone methods: the forwarders as
// one table, the shared-pointer records, the fence list copy-outs, the named
// fence add and the tool envelope's entry edit.
#include <cstring>
#include <functional>
#include <memory>

#include "NQ_Service.h"
#include "command_fixture.h"
#include "sim_lift.h"
#include "sim_safety_zones.h"

using namespace nq::test;

namespace {

// Drives the facade's drag-teaching, lift, expansion and safety-zone methods over one connected
// socket against a simulated controller with lift and safety-zone devices installed. One test
// walks a table of calls and checks the returned status and the command that reached the
// simulator; the others cover overloads that add work of their own, such as refusing a null
// pointer, filling a whole record or editing one list entry. The simulator keeps what it is sent,
// so within a test later calls read what earlier ones stored, and the order of calls matters. Its
// request log shows whether a refusal came before anything was sent.
class FacadeDevices : public Connected {
protected:
    void SetUp() override {
        Connected::SetUp();
        nq::sim::install_lift(sim_);
        nq::sim::install_safety_zones(sim_);
    }
    // The entries of the tool's list as the controller holds it now.
    ToolEnvelopeList stored(const char* tool) {
        // Zeroed first, so a failed read hands back an empty list. The status check is EXPECT
        // because a fatal ASSERT returns without a value and does not compile in a function that
        // returns one.
        ToolEnvelopeList l{};
        EXPECT_EQ(Get_Tool_Envelope(sock_, tool, &l), NQ_OK);
        return l;
    }
    NQ_Service service_;
};

// Every forwarder reaches its namesake: the command it sends and the answer it
// returns (the simulated devices accept each of them; drag teaching has no
// device here, so its waiting commands time out).
TEST_F(FacadeDevices, ForwardersSendTheirCommands) {
    // The lambdas below capture this reference and the locals by reference, so these have to
    // outlive the table, and an output written by one row is overwritten by the next row that uses
    // it.
    NQ_Service& s = service_;
    bool on = false;
    int a = 0, b = 0, c = 0, d = 0;
    ElectronicFenceConfig zone{};
    // Input and output at once: the set and add rows send it, and the get rows are given its
    // address, so a later row sends whatever the last read left in it.
    zone.form = 1;
    ToolEnvelopeList list{};
    // Sized to the full list capacity, which is the largest count a list read reports even when
    // the controller holds more.
    ElectronicFenceConfig configs[NQ_FENCE_LIST_CAPACITY];
    ElectronicFenceNames names[NQ_FENCE_LIST_CAPACITY];
    ExpandConfig expand{};
    // The command expected on the wire, the status the method should return, and the call itself.
    // std::function lets lambdas of different types share one array.
    struct Row {
        const char* word;
        int status;
        std::function<int(int)> call;
    };
    // Rows run in this order against one simulator, so each set comes before its get, and a fence
    // is added before it is updated, looked up, listed and finally deleted. Moving a delete or a
    // get upwards changes what the rows after it find.
    const Row rows[] = {
        {"start_drag_teach", NQ_OK, [&](int k) { return s.Service_Start_Drag_Teach(k, false); }},
        {"stop_drag_teach", NQ_OK, [&](int k) { return s.Service_Stop_Drag_Teach(k, false); }},
        {"run_drag_trajectory", NQ_OK, [&](int k) { return s.Service_Run_Drag_Trajectory(k, false); }},
        {"pause_drag_trajectory", NQ_OK, [&](int k) { return s.Service_Pause_Drag_Trajectory(k, false); }},
        {"continue_drag_trajectory", NQ_OK, [&](int k) { return s.Service_Continue_Drag_Trajectory(k, false); }},
        {"stop_drag_trajectory", NQ_OK, [&](int k) { return s.Service_Stop_Drag_Trajectory(k, false); }},
        {"drag_trajectory_origin", NQ_OK, [&](int k) { return s.Service_Drag_Trajectory_Origin(k, false); }},
        {"start_multi_drag_teach", NQ_OK, [&](int k) { return s.Service_Start_Multi_Drag_Teach(k, 1, 0, false); }},
        {"start_multi_drag_teach", NQ_ERR_TIMEOUT, [&](int k) { return s.Service_Start_Multi_Drag_Teach_New(k, {}); }},
        {"set_drag_teach_sensitivity", NQ_ERR_TIMEOUT,
         [&](int k) { return s.Service_Set_Drag_Teach_Sensitivity(k, 2); }},
        {"get_drag_teach_sensitivity", NQ_ERR_TIMEOUT,
         [&](int k) { return s.Service_Get_Drag_Teach_Sensitivity(k, &a); }},
        {"set_lift_speed", NQ_OK, [&](int k) { return s.Service_Set_Lift_Speed(k, 5); }},
        {"set_lift_height", NQ_OK, [&](int k) { return s.Service_Set_Lift_Height(k, 100, 10, false); }},
        {"get_lift_state", NQ_OK, [&](int k) { return s.Service_Get_Lift_State(k, &a, &b, &c, &d); }},
        {"expand_set_version", NQ_OK, [&](int k) { return s.Service_Expand_Set_Version(k, 1); }},
        {"expand_get_version", NQ_OK, [&](int k) { return s.Service_Expand_Get_Version(k, &a); }},
        {"expand_get_state", NQ_OK, [&](int k) { return s.Service_Expand_Get_State(k, &a, &b, &c, &d); }},
        {"expand_config", NQ_OK, [&](int k) { return s.Service_Expand_Config(k, 1, 2, 3); }},
        {"expand_get_config", NQ_OK, [&](int k) { return s.Service_Expand_Get_Config(k, &expand); }},
        {"expand_set_speed", NQ_OK, [&](int k) { return s.Service_Expand_Set_Speed(k, 0, false); }},
        {"expand_set_pos", NQ_OK, [&](int k) { return s.Service_Expand_Set_Pos(k, 10, 10, false); }},
        {"set_tool_envelope", NQ_OK, [&](int k) { return s.Service_Set_Tool_Envelope(k, list); }},
        {"get_tool_envelope", NQ_OK, [&](int k) { return s.Service_Get_Tool_Envelope(k, "t", &list); }},
        {"set_virtual_wall_enable", NQ_OK, [&](int k) { return s.Service_Set_Virtual_Wall_Enable(k, true, 0, 1); }},
        {"get_virtual_wall_enable", NQ_OK, [&](int k) { return s.Service_Get_Virtual_Wall_Enable(k, &on, &a, &b); }},
        {"set_virtual_wall_config", NQ_OK, [&](int k) { return s.Service_Set_Virtual_Wall_Config(k, zone); }},
        {"get_virtual_wall_config", NQ_OK, [&](int k) { return s.Service_Get_Virtual_Wall_Config(k, &zone); }},
        {"set_electronic_fence_enable", NQ_OK,
         [&](int k) { return s.Service_Set_Electronic_Fence_Enable(k, true, 1, 0); }},
        {"get_electronic_fence_enable", NQ_OK,
         [&](int k) { return s.Service_Get_Electronic_Fence_Enable(k, &on, &a, &b); }},
        {"set_electronic_fence_config", NQ_OK, [&](int k) { return s.Service_Set_Electronic_Fence_Config(k, zone); }},
        {"get_electronic_fence_config", NQ_OK, [&](int k) { return s.Service_Get_Electronic_Fence_Config(k, &zone); }},
        {"add_electronic_fence_config", NQ_OK, [&](int k) { return s.Service_Add_Electronic_Fence_Config(k, zone); }},
        {"update_electronic_fence_config", NQ_OK,
         [&](int k) { return s.Service_Update_Electronic_Fence_Config(k, zone); }},
        {"given_electronic_fence_config", NQ_OK,
         [&](int k) { return s.Service_Given_Electronic_Fence_Config(k, zone.form_name, &zone); }},
        {"get_electronic_fence_list_names", NQ_OK,
         [&](int k) { return s.Service_Get_Electronic_Fence_List_Names(k, names, &a); }},
        {"get_electronic_fence_list_infos", NQ_OK,
         [&](int k) { return s.Service_Get_Electronic_Fence_List_Info(k, configs, &a); }},
        {"delete_electronic_fence_config", NQ_OK,
         [&](int k) { return s.Service_Delete_Electronic_Fence_Config(k, zone.form_name); }},
        {"set_self_collision_enable", NQ_OK, [&](int k) { return s.Service_Set_Self_Collision_Enable(k, true); }},
        {"get_self_collision_enable", NQ_OK, [&](int k) { return s.Service_Get_Self_Collision_Enable(k, &on); }},
    };
    // The checks are non-fatal, so one failing forwarder does not hide the rest; the streamed word
    // names the row that failed.
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(sock_), row.status) << row.word;
        // A call that does not wait for its reply can return before the simulator has read the
        // command, so the log is watched for up to kWait instead of being looked at once.
        EXPECT_TRUE(sim_.wait_request(row.word, kWait)) << row.word;
    }
    EXPECT_TRUE(on) << "self-collision read back";
}

// The first half stores a fence and a virtual wall so that the shared-pointer reads have something
// to fetch; the second half passes empty pointers and expects an argument error with nothing put
// on the wire.
TEST_F(FacadeDevices, SharedPointersFillTheOwnedRecordAndRefuseAnEmptyOne) {
    ElectronicFenceConfig ball{};
    // Form 3 and radius 0.5 both differ from the zeros that make_shared leaves in a new record, so
    // a read that wrote nothing would fail the checks below.
    ball.form = 3;
    ball.radius = 0.5f;
    // The name travels as its own argument: ball.form_name stays blank here, yet the fence reads
    // back as "ball" below.
    ASSERT_EQ(service_.Service_Add_Electronic_Fence_Config(sock_, "ball", ball), NQ_OK);
    ASSERT_EQ(Set_Virtual_Wall_Config(sock_, ball), NQ_OK);
    auto zone = std::make_shared<ElectronicFenceConfig>();
    ASSERT_EQ(service_.Service_Given_Electronic_Fence_Config(sock_, "ball", zone), NQ_OK);
    EXPECT_STREQ(zone->form_name, "ball");
    EXPECT_FLOAT_EQ(zone->radius, 0.5f);
    auto wall = std::make_shared<ElectronicFenceConfig>();
    ASSERT_EQ(service_.Service_Get_Virtual_Wall_Config(sock_, wall), NQ_OK);
    EXPECT_EQ(wall->form, 3);
    auto expand = std::make_shared<ExpandConfig>();
    ASSERT_EQ(service_.Service_Expand_Get_Config(sock_, expand), NQ_OK);
    // No call in this test sets this limit, so it is the simulated controller's own value; being
    // nonzero, it shows that the record was really filled.
    EXPECT_EQ(expand->limit_min, -10000);

    // Typed empty pointers are needed to reach the shared-pointer overloads. A bare nullptr would
    // choose the raw-pointer ones, since a built-in conversion ranks above building a shared_ptr.
    std::shared_ptr<ElectronicFenceConfig> no_zone;
    std::shared_ptr<ToolEnvelopeList> no_list;
    std::shared_ptr<ExpandConfig> no_expand;
    std::shared_ptr<NAMES> no_names;
    std::shared_ptr<ElectronicFenceConfigList> no_configs;
    int count = 0;
    // Taken after the successful calls, so the check at the end counts just what the refused calls
    // might send.
    const std::size_t asked = sim_.requests().size();
    EXPECT_EQ(service_.Service_Get_Electronic_Fence_Config(sock_, no_zone), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Virtual_Wall_Config(sock_, no_zone), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Given_Electronic_Fence_Config(sock_, "ball", no_zone), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Tool_Envelope(sock_, "t", no_list), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Expand_Get_Config(sock_, no_expand), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Electronic_Fence_List_Names(sock_, no_names, &count), NQ_ERR_ARGUMENT);
    EXPECT_EQ(service_.Service_Get_Electronic_Fence_List_Info(sock_, no_configs, &count), NQ_ERR_ARGUMENT);
    // Twelve characters are too many for a fence name, and it is refused outright; an envelope
    // entry's name is cut at 11 characters instead.
    EXPECT_EQ(service_.Service_Add_Electronic_Fence_Config(sock_, "twelve_chars", ball), NQ_ERR_ARGUMENT);
    // Proving that nothing was sent takes a wait: a request still on its way would be missed by an
    // immediate look at the log.
    EXPECT_FALSE(sim_.wait_requests(asked + 1, 200ms)) << "nothing sent";
}

// Ten entries always reach the caller's record: the first count from the
// controller, the rest zero; a longer list is cut at ten with status 10.
TEST_F(FacadeDevices, FenceListsCopyOutIntoOneRecord) {
    ElectronicFenceConfig box{};
    box.form = 1;
    box.z_max_limit = 1.0f;
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(service_.Service_Add_Electronic_Fence_Config(sock_, name, box), 0);
    auto names = std::make_shared<NAMES>();
    // A new record is already zero, so it is filled with a nonzero pattern first. The zeros found
    // past the third entry can then only have been written by the copy-out.
    std::memset(names.get(), 0x5a, sizeof *names);
    auto configs = std::make_shared<ElectronicFenceConfigList>();
    std::memset(configs.get(), 0x5a, sizeof *configs);
    int count = 0;
    ASSERT_EQ(service_.Service_Get_Electronic_Fence_List_Names(sock_, names, &count), NQ_OK);
    EXPECT_EQ(count, 3);
    // Entries keep the order in which they were added: index 2 is the last of the three, and index
    // 3 is the first one past the count.
    EXPECT_STREQ(names->names[2].name, "c");
    EXPECT_EQ(names->names[3].name[0], '\0');
    ASSERT_EQ(service_.Service_Get_Electronic_Fence_List_Info(sock_, configs, &count), NQ_OK);
    EXPECT_STREQ(configs->config[1].form_name, "b");
    EXPECT_FLOAT_EQ(configs->config[1].z_max_limit, 1.0f);
    EXPECT_EQ(configs->config[3].form, 0);

    // Nine more make twelve stored fences, two over the capacity. With a, b and c at 0 to 2 and z0
    // at 3, the tenth entry, index 9, is z6.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(service_.Service_Add_Electronic_Fence_Config(sock_,
                                                               std::string("z").append(std::to_string(i)).c_str(), box),
                  0);
    // The length error does not mean an empty result: the first ten names are still copied, and
    // the count says ten, not twelve.
    EXPECT_EQ(service_.Service_Get_Electronic_Fence_List_Names(sock_, names, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_EQ(count, NQ_FENCE_LIST_CAPACITY);
    EXPECT_STREQ(names->names[9].name, "z6");
    EXPECT_EQ(service_.Service_Get_Electronic_Fence_List_Info(sock_, configs, &count), NQ_ERR_REPLY_LENGTH);
    EXPECT_STREQ(configs->config[9].form_name, "z6");
}

// Entries are numbered from 1. A number already in the list replaces that entry, the next free one
// appends, 0 stores no entry, and one that would leave a hole is refused.
TEST_F(FacadeDevices, EnvelopeEntriesAreEditedInPlaceWithoutGaps) {
    // The name inside this record does not reach the list; the separate name argument does, as the
    // names read back below show.
    ToolEnvelope e{"ignored", 0.1f, 0.2f, 0.3f, 0.4f};
    const std::size_t before = sim_.requests("set_tool_envelope").size();
    // 6 and -1 lie outside the accepted numbers, so the call fails on the library's own check and
    // no list is written.
    EXPECT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 6, "s", e), NQ_ERR_LOCAL_CHECK);
    EXPECT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", -1, "s", e), NQ_ERR_LOCAL_CHECK);
    EXPECT_EQ(sim_.requests("set_tool_envelope").size(), before);

    ASSERT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 0, "s", e), NQ_OK);
    EXPECT_EQ(stored("tool").count, 0);
    ASSERT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 1, "first", e), NQ_OK);
    ASSERT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 2, "second_name_too_long", e), NQ_OK);
    ToolEnvelopeList l = stored("tool");
    ASSERT_EQ(l.count, 2);
    // "second_name_too_long" loses everything after its eleventh character, without an error to
    // tell the caller.
    EXPECT_STREQ(l.list[1].name, "second_name") << "cut at 11 characters";
    EXPECT_FLOAT_EQ(l.list[1].z, 0.4f);

    const std::size_t sent = sim_.requests("set_tool_envelope").size();
    // With two entries stored the next free number is 3, so 4 would leave a hole: the call returns
    // 1. Counting just the set commands leaves the method free to read the list first.
    EXPECT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 4, "gap", e), 1);
    EXPECT_EQ(sim_.requests("set_tool_envelope").size(), sent);
    ASSERT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 3, "third", e), NQ_OK);
    EXPECT_EQ(stored("tool").count, 3);
    // A new radius tells the replaced entry from the one stored before it. The count must stay 3
    // and the neighbour at index 1 must keep its name.
    e.radius = 0.9f;
    ASSERT_EQ(service_.Service_Set_Tool_Envelope(sock_, "tool", 1, "new", e), NQ_OK);
    l = stored("tool");
    EXPECT_EQ(l.count, 3);
    EXPECT_STREQ(l.list[0].name, "new");
    EXPECT_FLOAT_EQ(l.list[0].radius, 0.9f);
    EXPECT_STREQ(l.list[1].name, "second_name");
}

}  // namespace
