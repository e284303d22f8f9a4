// Every per-joint and numeric command of the simulated controller, sent with
// numbers no arm keeps: a joint number or a wire integer that is not whole,
// numbers past the 32-bit integers the wire carries (or the floats a fraction
// is kept in), 1e300, -1e300 and one that does not parse finite. Each is
// refused the way the command refuses, and the matching query still reads the
// value set before; the largest numbers the arm keeps are still taken.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "sim_arm_profile.h"
#include "sim_test_client.h"

namespace nq::sim {
namespace {

using test::Client;

// How a setting answers.
enum class Verdict {
    Flag,       // a line whose boolean is false when refused
    StateLine,  // the arm's state line either way: a refused set-point is not taken
    Silent,     // nothing either way: the query shows whether it was taken
};

// A number the wire carries whole (Whole) or with its fraction (Fraction).
enum class Kind { Whole, Fraction };

struct HeldRow {
    const char* name;
    std::string set;  // the request; "@" stands for the number under test
    Kind kind;
    const char* earlier;                // accepted first
    std::vector<const char*> boundary;  // the extremes the arm keeps, accepted
    std::string query;                  // reads the setting back; "" when there is none
    Verdict verdict = Verdict::Flag;
    std::vector<const char*> setup = {};  // requests sent first (a bus to open, a record to make)
    std::vector<const char*> refused_too = {};
};

void PrintTo(const HeldRow& row, std::ostream* out) { *out << row.name; }

std::vector<const char*> refused(const HeldRow& row) {
    std::vector<const char*> out =
        row.kind == Kind::Whole
            ? std::vector<const char*>{"1.9", "7.5", "2147483648", "-2147483649", "1e300", "-1e300", "1e999"}
            : std::vector<const char*>{"3.5e38", "-3.5e38", "1e300", "-1e300", "1e999"};
    out.insert(out.end(), row.refused_too.begin(), row.refused_too.end());
    return out;
}

constexpr const char* kMax = "2147483647";
constexpr const char* kMin = "-2147483648";
constexpr const char* kFloatMax = "3.4e38";

std::string command(const char* word, const std::string& members) {
    return std::string("{\"command\":\"") + word + "\"" + (members.empty() ? "" : "," + members) + "}";
}

// The per-joint settings the planner and the drives keep, each read back by its query.
void per_joint(std::vector<HeldRow>& rows) {
    struct Setting {
        const char* word;
        const char* key;
        const char* query;
    };
    for (const Setting& s : {Setting{"set_joint_max_speed", "joint_max_speed", "get_joint_max_speed"},
                             Setting{"set_joint_max_acc", "joint_max_acc", "get_joint_max_acc"},
                             Setting{"set_joint_min_pos", "joint_min_pos", "get_joint_min_pos"},
                             Setting{"set_joint_max_pos", "joint_max_pos", "get_joint_max_pos"},
                             Setting{"set_joint_en_state", "joint_en_state", "get_joint_en_state"},
                             Setting{"set_joint_drive_max_speed", "joint_max_speed", "get_joint_drive_max_speed"},
                             Setting{"set_joint_drive_max_acc", "joint_max_acc", "get_joint_drive_max_acc"},
                             Setting{"set_joint_drive_min_pos", "joint_min_pos", "get_joint_drive_min_pos"},
                             Setting{"set_joint_drive_max_pos", "joint_max_pos", "get_joint_drive_max_pos"}}) {
        const std::string key = std::string("\"") + s.key + "\":";
        rows.push_back({s.word, command(s.word, key + "[@,1000]"), Kind::Whole, "2", {"1", "6"}, command(s.query, "")});
        rows.push_back(
            {s.word, command(s.word, key + "[2,@]"), Kind::Whole, "1000", {kMax, kMin}, command(s.query, "")});
    }
}

std::vector<HeldRow> held_rows() {
    std::vector<HeldRow> rows;
    per_joint(rows);
    const std::string arm_state = command("get_current_arm_state", "");
    const std::string io_output = command("get_IO_output", "");
    const std::vector<HeldRow> more = {
        // Joints and arm settings.
        {"set_joint_zero_pos", command("set_joint_zero_pos", "\"joint_zero_pos\":@"), Kind::Whole, "2", {"1", "6"}, ""},
        {"set_joint_clear_err", command("set_joint_clear_err", "\"joint_clear_err\":@"), Kind::Whole, "2", {"6"}, ""},
        {"set_joint_step",
         command("set_joint_step", "\"joint_step\":[@,0],\"v\":10"),
         Kind::Whole,
         "2",
         {"6"},
         arm_state},
        {"set_joint_step",
         command("set_joint_step", "\"joint_step\":[2,@],\"v\":10"),
         Kind::Fraction,
         "0.5",
         {"2147483647"},
         ""},
        {"set_joint_teach",
         command("set_joint_teach", "\"teach_joint\":@,\"direction\":\"pos\",\"v\":10"),
         Kind::Whole,
         "2",
         {"1", "6"},
         ""},
        // This arm's jog reaches the edge of its reach at once, and one from there is refused: no boundary.
        {"set_pos_teach",
         command("set_pos_teach", "\"teach_type\":\"x\",\"direction\":\"pos\",\"v\":@"),
         Kind::Whole,
         "10",
         {},
         ""},
        // A step or a move that ends out of the arm's reach is refused too: no boundary.
        {"set_pos_step",
         command("set_pos_step", "\"step_type\":\"x_step\",\"step\":@,\"v\":10"),
         Kind::Whole,
         "1000",
         {},
         ""},
        {"set_install_pose",
         command("set_install_pose", "\"pose\":[@,0,0]"),
         Kind::Fraction,
         "90.5",
         {kFloatMax, "-3.4e38"},
         command("get_install_pose", "")},
        {"set_init_pose",
         command("set_init_pose", "\"init_pose\":[@,0,0,0,0,0]"),
         Kind::Whole,
         "1000",
         {kMax, kMin},
         command("get_init_pose", "")},
        {"set_arm_max_line_speed",
         command("set_arm_max_line_speed", "\"arm_line_speed\":@"),
         Kind::Whole,
         "125",
         {kMax},
         command("get_arm_max_line_speed", "")},
        {"set_arm_max_angular_acc",
         command("set_arm_max_angular_acc", "\"arm_angular_acc\":@"),
         Kind::Whole,
         "125",
         {kMax},
         command("get_arm_max_angular_acc", "")},
        {"set_DH_data",
         command("set_DH_data", "\"data\":[@,2560,2100,1150,1440]"),
         Kind::Whole,
         "2400",
         {kMax},
         command("get_DH_data", "")},
        {"set_teach_frame",
         command("set_teach_frame", "\"frame_type\":@"),
         Kind::Whole,
         "1",
         {kMax},
         command("get_teach_frame", "")},
        {"set_collision_stage",
         command("set_collision_stage", "\"collision_stage\":@"),
         Kind::Whole,
         "3",
         {kMax},
         command("get_collision_stage", "")},
        {"set_arm_power",
         command("set_arm_power", "\"arm_power\":@"),
         Kind::Whole,
         "64",
         {kMax},
         command("get_arm_power_state", "")},
        {"set_arm_dynamic_parm",
         command("set_arm_dynamic_parm", "\"parm\":[@,0,0,0,0,0,0,0,0,0,0,0]"),
         Kind::Fraction,
         "1.5",
         {kFloatMax},
         ""},
        {"timer", command("timer", "\"wait_time\":@"), Kind::Whole, "10", {kMax}, ""},

        // Frames.
        {"set_manual_tool_frame",
         command("set_manual_tool_frame",
                 "\"tool_name\":\"grip\",\"tool_pose\":[@,0,0,0,0,0],\"payload\":100,\"position\":[0,0,0]"),
         Kind::Whole,
         "1000",
         {kMax},
         command("get_tool_frame", "\"tool_name\":\"grip\"")},
        {"set_manual_tool_frame",
         command("set_manual_tool_frame",
                 "\"tool_name\":\"grip\",\"tool_pose\":[0,0,0,0,0,0],\"payload\":@,\"position\":[0,0,0]"),
         Kind::Fraction,
         "1500.5",
         {kFloatMax},
         command("get_tool_frame", "\"tool_name\":\"grip\"")},
        {"set_manual_work_frame",
         command("set_manual_work_frame", "\"frame_name\":\"table\",\"frame_pose\":[0,@,0,0,0,0]"),
         Kind::Whole,
         "1000",
         {kMin},
         command("get_work_frame", "\"frame_name\":\"table\"")},
        {"set_payload",
         command("set_payload", "\"payload\":@,\"position\":[0,0,0]"),
         Kind::Whole,
         "1500",
         {kMax},
         command("get_current_tool_frame", "")},

        // Motion and the state push.
        {"movej",
         command("movej", "\"joint\":[@,0,0,0,0,0],\"v\":100,\"r\":0,\"trajectory_connect\":0"),
         Kind::Whole,
         "0",
         {"178000", "-178000"},
         arm_state},
        {"movej",
         command("movej", "\"joint\":[0,0,0,0,0,0],\"v\":@,\"r\":0,\"trajectory_connect\":0"),
         Kind::Whole,
         "50",
         {kMax},
         arm_state},
        {"movel",
         command("movel", "\"pose\":[300000,0,@,3142,0,0],\"v\":100,\"r\":0,\"trajectory_connect\":0"),
         Kind::Whole,
         "400000",
         {},
         arm_state},
        {"movej_canfd",
         command("movej_canfd", "\"joint\":[@,0,0,0,0,0],\"follow\":false"),
         Kind::Whole,
         "1000",
         {kMax},
         arm_state,
         Verdict::StateLine},
        {"movep_canfd",
         command("movep_canfd", "\"pose\":[300000,@,400000,3142,0,0],\"follow\":false"),
         Kind::Whole,
         "1000",
         {kMin},
         arm_state,
         Verdict::StateLine},
        {"set_realtime_push",
         command("set_realtime_push", "\"cycle\":@,\"enable\":false"),
         Kind::Whole,
         "4",
         {kMax},
         command("get_realtime_push", "")},
        {"set_realtime_push",
         command("set_realtime_push", "\"port\":@,\"enable\":false"),
         Kind::Whole,
         "8100",
         {"1", "65535"},
         command("get_realtime_push", ""),
         Verdict::Flag,
         {},
         {"0", "65536"}},

        // I/O.
        {"set_DO_state", command("set_DO_state", "\"IO_Num\":@,\"state\":1"), Kind::Whole, "2", {"1", "4"}, io_output},
        {"set_DO_state", command("set_DO_state", "\"IO_Num\":2,\"state\":@"), Kind::Whole, "1", {kMax}, io_output},
        {"set_AO_state",
         command("set_AO_state", "\"IO_Num\":2,\"voltage\":@"),
         Kind::Whole,
         "5000",
         {kMax, kMin},
         io_output},
        {"set_IO_mode",
         command("set_IO_mode", "\"IO_Num\":1,\"IO_mode\":@"),
         Kind::Whole,
         "1",
         {kMax},
         command("get_IO_state", "\"IO_Num\":1")},
        {"set_PWM", command("set_PWM", "\"PWM_Frq\":@,\"PWM_Dpulse\":50"), Kind::Whole, "1000", {kMax}, ""},
        {"set_tool_DO_state",
         command("set_tool_DO_state", "\"IO_Num\":@,\"state\":1"),
         Kind::Whole,
         "1",
         {"2"},
         command("get_tool_IO_state", "")},
        {"set_voltage",
         command("set_voltage", "\"voltage_type\":@"),
         Kind::Whole,
         "3",
         {kMax},
         command("get_voltage", "")},

        // Devices.
        {"set_gripper_route", command("set_gripper_route", "\"min\":@,\"max\":1000"), Kind::Whole, "10", {"0"}, ""},
        {"set_gripper_position",
         command("set_gripper_position", "\"position\":@,\"speed\":500,\"block\":false"),
         Kind::Whole,
         "1000",
         {kMax},
         command("get_gripper_state", "")},
        {"set_gripper_release",
         command("set_gripper_release", "\"speed\":@,\"block\":false"),
         Kind::Whole,
         "500",
         {kMax},
         command("get_gripper_state", "")},
        {"set_hand_posture",
         command("set_hand_posture", "\"posture_num\":@,\"block\":false"),
         Kind::Whole,
         "1",
         {"40"},
         ""},
        {"set_hand_angle", command("set_hand_angle", "\"hand_angle\":[@,0,0,0,0,0]"), Kind::Whole, "500", {kMax}, ""},
        {"set_hand_speed", command("set_hand_speed", "\"hand_speed\":@"), Kind::Whole, "500", {"1000"}, ""},
        {"set_lift_height",
         command("set_lift_height", "\"height\":@,\"speed\":50"),
         Kind::Whole,
         "0",
         {kMax},
         command("get_lift_state", "")},
        {"set_lift",
         command("set_lift", "\"height\":0,\"speed\":@"),
         Kind::Whole,
         "50",
         {kMax, kMin},
         command("get_lift_state", "")},
        {"set_lift_speed", command("set_lift_speed", "\"speed\":@"), Kind::Whole, "50", {kMax}, ""},
        {"expand_set_pos",
         command("expand_set_pos", "\"pos\":@,\"speed\":100000"),
         Kind::Whole,
         "0",
         {kMax},
         command("expand_get_state", "")},
        {"expand_set_speed",
         command("expand_set_speed", "\"speed\":@"),
         Kind::Whole,
         "0",
         {kMax},
         command("expand_get_state", "")},
        {"expand_set_version",
         command("expand_set_version", "\"expand_version\":@"),
         Kind::Whole,
         "2",
         {kMax},
         command("expand_get_version", "")},
        {"expand_config",
         command("expand_config", "\"rpm_max\":@,\"rpm_acc\":50,\"conversin_coe\":20"),
         Kind::Whole,
         "2000",
         {kMax},
         command("expand_get_config", "")},
        {"set_car_station_num",
         command("set_car_station_num", "\"station_num\":@"),
         Kind::Whole,
         "4",
         {kMax},
         command("get_car_state", "")},
        {"set_car_speed", command("set_car_speed", "\"speed\":@"), Kind::Whole, "100", {kMax}, ""},
        {"set_force_position",
         command("set_force_position", "\"sensor\":1,\"mode\":0,\"direction\":2,\"N\":@"),
         Kind::Whole,
         "10",
         {kMax},
         ""},
        {"set_force_position",
         command("set_force_position",
                 "\"sensor\":1,\"mode\":0,\"desired_force\":[@,0,0,0,0,0],\"control_mode\":[0,0,0,0,0,0],"
                 "\"limit_vel\":[0,0,0,0,0,0]"),
         Kind::Fraction,
         "10.5",
         {kFloatMax},
         ""},
        {"set_drag_teach_sensitivity",
         command("set_drag_teach_sensitivity", "\"grade\":@"),
         Kind::Whole,
         "7",
         {kMax},
         command("get_drag_teach_sensitivity", "")},

        // Modbus.
        {"set_modbus_mode",
         command("set_modbus_mode", "\"port\":@,\"baudrate\":115200,\"timeout\":2"),
         Kind::Whole,
         "1",
         {kMax},
         ""},
        {"write_single_register",
         command("write_single_register", "\"port\":0,\"address\":@,\"data\":7,\"device\":1"),
         Kind::Whole,
         "5",
         {"0", "63"},
         command("read_multiple_holding_registers", "\"port\":0,\"address\":0,\"num\":64,\"device\":1"),
         Verdict::Flag,
         {"{\"command\":\"set_modbustcp_mode\"}"},
         {"-1", "64"}},
        {"write_single_register",
         command("write_single_register", "\"port\":0,\"address\":5,\"data\":@,\"device\":1"),
         Kind::Whole,
         "7",
         {kMax},
         command("read_multiple_holding_registers", "\"port\":0,\"address\":0,\"num\":64,\"device\":1"),
         Verdict::Flag,
         {"{\"command\":\"set_modbustcp_mode\"}"}},
        {"read_multiple_coils",
         command("read_multiple_coils", "\"port\":0,\"address\":0,\"num\":@,\"device\":1"),
         Kind::Whole,
         "8",
         {"64"},
         "",
         Verdict::Flag,
         {"{\"command\":\"set_modbustcp_mode\"}"},
         {"65"}},

        // Network.
        {"set_RS485",
         command("set_RS485", "\"baudrate\":@"),
         Kind::Whole,
         "115200",
         {kMax},
         command("get_controller_RS485_mode", ""),
         Verdict::Silent},
        {"set_high_speed_eth", command("set_high_speed_eth", "\"mode\":@"), Kind::Whole, "1", {kMax}, ""},

        // Programs and waypoints.
        {"set_arm_run_mode",
         command("set_arm_run_mode", "\"mode\":@"),
         Kind::Whole,
         "2",
         {kMax},
         command("get_arm_run_mode", "")},
        {"set_default_run_program",
         command("set_default_run_program", "\"id\":@"),
         Kind::Whole,
         "1",
         {"0"},
         command("get_default_run_program", ""),
         Verdict::Flag,
         {"{\"command\":\"run_project\",\"project_name\":\"p\",\"file_size\":0}"}},
        {"get_program_trajectory_list",
         command("get_program_trajectory_list", "\"page_num\":@,\"page_size\":10"),
         Kind::Whole,
         "1",
         {kMax},
         ""},
        {"run_project",
         command("run_project", "\"project_name\":\"p\",\"file_size\":0,\"plan_speed\":@"),
         Kind::Whole,
         "50",
         {kMax},
         command("get_program_trajectory_list", "")},
        {"update_global_waypoint",
         command("update_global_waypoint", "\"point_name\":\"p1\",\"joint\":[@,0,0,0,0,0],\"pose\":[0,0,0,0,0,0]"),
         Kind::Whole,
         "1000",
         {kMax},
         command("get_global_waypoints_list", ""),
         Verdict::Flag,
         {"{\"command\":\"add_global_waypoint\",\"point_name\":\"p1\",\"joint\":[0,0,0,0,0,0],\"pose\":[0,0,0,0,0,0]"
          "}"}},
        {"get_global_waypoints_list",
         command("get_global_waypoints_list", "\"page_num\":1,\"page_size\":@"),
         Kind::Whole,
         "10",
         {kMax},
         ""},

        // Safety zones.
        {"set_electronic_fence_enable",
         command("set_electronic_fence_enable", "\"set_enable\":true,\"in_out_side\":@,\"effective_region\":1"),
         Kind::Whole,
         "1",
         {kMax},
         command("get_electronic_fence_enable", "")},
        {"set_virtual_wall_config",
         command("set_virtual_wall_config", "\"form\":1,\"x_min_limit\":@"),
         Kind::Whole,
         "-500",
         {kMin},
         command("get_virtual_wall_config", "")},
        {"update_electronic_fence_config",
         command("update_electronic_fence_config", "\"form\":1,\"form_name\":\"cell\",\"x_max_limit\":@"),
         Kind::Whole,
         "500",
         {kMax},
         command("get_electronic_fence_list_infos", ""),
         Verdict::Flag,
         {"{\"command\":\"add_electronic_fence_config\",\"form\":1,\"form_name\":\"cell\",\"x_max_limit\":0}"}},
        {"set_tool_envelope",
         command("set_tool_envelope", "\"tool_name\":\"grip\",\"list\":[{\"name\":\"ball\",\"radius\":@}]"),
         Kind::Whole,
         "50",
         {kMax},
         command("get_tool_envelope", "\"tool_name\":\"grip\"")},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

std::string with(const std::string& request, const char* number) {
    std::string out = request;
    out.replace(out.find('@'), 1, number);
    return out;
}

// The first reply line to request, on a connection of its own (an upload the
// request announces cannot swallow the next one); "" when none came in time.
std::string exchange(uint16_t port, const std::string& request, Millis wait) {
    Client client(port);
    if (!test::send_text(client.fd(), request + "\r\n")) return "";
    std::string got;
    const auto until = Clock::now() + wait;
    while (got.find("\r\n") == std::string::npos && Clock::now() < until) {
        const test::Received r = test::read_for(client.fd(), Millis{20}, got.size() + 1);
        got += r.bytes;
        if (r.closed) break;
    }
    return got.substr(0, got.find("\r\n"));
}

// An answer that has not come by then never comes (a busy machine delays one by seconds).
constexpr Millis kAnswered{30000};

class HeldNumbers : public ::testing::TestWithParam<HeldRow> {
protected:
    void SetUp() override {
        SimArmConfig fast;  // even the longest move ends within a reply's wait
        fast.joint_speed = 1e9;
        fast.line_speed = 1e9;
        fast.min_move_ms = 20;
        arm_ = install_default_arm(sim_, {}, fast);
    }
    void TearDown() override { arm_.reset(); }

    // The setting sent with number: whether the controller took it (Flag rows),
    // else its reply line.
    std::string set(const HeldRow& row, const char* number) {
        const Millis wait = row.verdict == Verdict::Silent ? Millis{100} : kAnswered;
        return exchange(sim_.port(), with(row.set, number), wait);
    }
    std::string read_back(const HeldRow& row) {
        return row.query.empty() ? "" : exchange(sim_.port(), row.query, kAnswered);
    }

    SimController sim_;
    std::unique_ptr<SimArm> arm_;
};

bool refusal(const std::string& reply) { return reply.find(":false") != std::string::npos; }
bool acceptance(const std::string& reply) { return !reply.empty() && !refusal(reply); }

TEST_P(HeldNumbers, AreRefusedAndTheEarlierValueStays) {
    const HeldRow& row = GetParam();
    // Only Flag rows answer with a verdict; a state line answers either way.
    const bool flag = row.verdict == Verdict::Flag;
    const bool line = row.verdict != Verdict::Silent;
    for (const char* request : row.setup) ASSERT_TRUE(acceptance(exchange(sim_.port(), request, kAnswered)));
    const std::string took = set(row, row.earlier);
    ASSERT_TRUE(!flag || acceptance(took)) << with(row.set, row.earlier) << " -> " << took;
    // A setting that answers nothing is given a while to be taken; a move the setting started
    // (20 ms, begun once it was accepted) has ended before the value is read back.
    std::this_thread::sleep_for(Millis{300});
    ASSERT_TRUE(eventually([&] { return arm_->trajectory() == "none"; }, kAnswered));
    const std::string before = read_back(row);
    ASSERT_EQ(row.query.empty(), before.empty()) << row.query;

    for (const char* number : refused(row)) {
        const std::string reply = set(row, number);
        EXPECT_TRUE(flag ? refusal(reply) : line != reply.empty()) << with(row.set, number) << " -> " << reply;
        EXPECT_EQ(read_back(row), before) << row.query << " after " << with(row.set, number);
    }
    for (const char* number : row.boundary) {
        const std::string reply = set(row, number);
        EXPECT_TRUE(flag ? acceptance(reply) : line != reply.empty()) << with(row.set, number) << " -> " << reply;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, HeldNumbers, ::testing::ValuesIn(held_rows()), [](const auto& info) {
    return std::string(info.param.name) + "_" + std::to_string(info.index);
});

}  // namespace
}  // namespace nq::sim
