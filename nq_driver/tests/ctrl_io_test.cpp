// ctrl_io devices through the topic and the service, against the scripted stand-in
// of libctrl_io.
#include <std_msgs/msg/int32_multi_array.hpp>
#include <tarvik_protocol/srv/ctrl_tool.hpp>

#include "driver_clients.h"
#include "virtual_gripper.h"

using namespace driver_test;
using CtrlTool = tarvik_protocol::srv::CtrlTool;

namespace {

// Sends id and command pairs to a running driver and checks both the answer and what the scripted
// device recorded. The service cases run from a table that also states whether the answer may come
// at once or only after the device's time. The topic gives no answer, so its test reads the
// device's command list instead. The fixture sets the device script before the driver starts and
// clears it after each test.
CtrlTool::Request ctrl_request(std::vector<int32_t> data, int32_t size) {
    CtrlTool::Request r;
    r.data = std::move(data);
    r.size = size;
    return r;
}

// The device file of the fixture configures device 1.
class CtrlIo : public DriverWithArm {
protected:
    void SetUp() override {
        // Command 7 succeeds on any device, every other command fails.
        VirtualGripper::set_script([](int last) { return last == 7 ? 1 : 0; });
        start_ready();
    }
    void TearDown() override { VirtualGripper::set_script(nullptr); }
    // An id without a device gives an empty list, the same as a device that was told nothing.
    std::vector<int> commands_of(int id) const {
        const auto it = ctx.ctrl_io_devices.find(id);
        return it == ctx.ctrl_io_devices.end() ? std::vector<int>{} : it->second->commands();
    }
};

// size travels apart from data, so a case can send two values and claim three.
struct ServiceCase {
    const char* name;
    std::vector<int32_t> data;
    int32_t size;
    int32_t result;
    const char* message;
    bool waits;                  // the device gets its time before the answer
    std::vector<int> commanded;  // what device 1 was told
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const ServiceCase& c, std::ostream* os) { *os << c.name; }

class CtrlIoService : public CtrlIo, public testing::WithParamInterface<ServiceCase> {};

TEST_P(CtrlIoService, Answers) {
    const ServiceCase& c = GetParam();
    // The time includes finding the service, as call_service makes a new client for each call; a
    // refusal has to fit both into 1500 ms.
    const auto begin = Clock::now();
    const auto answer = call_service<CtrlTool>(*observer_, "/robot/ctrl_tool_service", ctrl_request(c.data, c.size));
    const auto took = Clock::now() - begin;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, c.result);
    EXPECT_EQ(answer->message, c.message);
    if (c.waits)
        EXPECT_GE(took, 2000ms);
    else
        EXPECT_LT(took, 1500ms);
    EXPECT_EQ(commands_of(1), c.commanded);
}

// An unknown device is not refused up front: {5, 7} answers -1 after the wait, like a failed
// command, while malformed requests answer -2 without it.
INSTANTIATE_TEST_SUITE_P(
    Table, CtrlIoService,
    testing::Values(ServiceCase{"DeviceSucceeds", {1, 7}, 2, 0, "ctrl_io cmd success.", true, {7}},
                    ServiceCase{"DeviceFails", {1, 3}, 2, -1, "ctrl_io cmd failed.", true, {3}},
                    ServiceCase{"UnknownDevice", {5, 7}, 2, -1, "ctrl_io cmd failed.", true, {}},
                    ServiceCase{"WrongSize", {1, 7}, 3, -2, "ctrl_io cmd data size is wrong.", false, {}},
                    ServiceCase{"TooFewValues", {1}, 2, -2, "ctrl_io cmd data size is wrong.", false, {}},
                    ServiceCase{"NegativeId", {-1, 7}, 2, -2, "ctrl_io cmd data is wrong.", false, {}},
                    ServiceCase{"NegativeCommand", {1, -7}, 2, -2, "ctrl_io cmd data is wrong.", false, {}}),
    [](const testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

TEST_F(CtrlIo, ServicePrintsWhatItRefuses) {
    testing::internal::CaptureStdout();
    call_service<CtrlTool>(*observer_, "/robot/ctrl_tool_service", ctrl_request({1, 7}, 3));
    // The size is right this time, so the request gets as far as the line that prints id and
    // command before the negative id is refused.
    call_service<CtrlTool>(*observer_, "/robot/ctrl_tool_service", ctrl_request({-1, 1}, 2));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("We recieve the wrong ctrl io cmd size={}, not euqal 2.  3\n"), std::string::npos);
    EXPECT_NE(out.find(" invalid ctrl_io cmd, id:-1,io_cmd: 1\n"), std::string::npos);
    EXPECT_NE(out.find("[INFO] I recieve ctrl io cmd: ctrl_io_id=-1,cmd=1"), std::string::npos);
}

TEST_F(CtrlIo, TopicCommandsAConfiguredDeviceAndIgnoresTheRest) {
    auto pub = observer_->create_publisher<std_msgs::msg::Int32MultiArray>("/robot/ctrl_io_topic", 10);
    // The one valid pair goes last: once command 4 shows up, the three before it have had their
    // turn, and a list of just 4 shows they were ignored. The script fails command 4, but the
    // device still records it.
    for (const auto& data : std::vector<std::vector<int32_t>>{{5, 0}, {-1, 0}, {1}, {1, 4}}) {
        std_msgs::msg::Int32MultiArray m;
        m.data = data;
        pub->publish(m);
    }
    ASSERT_TRUE(eventually([&] { return !commands_of(1).empty(); }));
    EXPECT_EQ(commands_of(1), std::vector<int>{4});
}

}  // namespace
