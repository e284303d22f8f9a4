// Controller and tool I/O: requests on the wire, read-back through the
// simulated channels, guards.
#include "nq_io.h"
#include "peripheral_fixture.h"

using namespace nq::test;

namespace {

using Io = Peripherals;

// Each row pairs a command word with a call and the exact request that call has to produce. Flags
// that choose between waiting and sending only are false here, so the table is about the wire and
// not about acknowledgements.
TEST_F(Io, RequestsOnTheWire) {
    // These buffers are captured by reference in the query rows, so they must stay declared ahead
    // of the table and live until expect_wire returns. Their contents are not checked in this
    // test.
    uint8_t byte = 0, mode = 0;
    int digital[4];
    float analog[4], tool_modes[2], tool_states[2];
    const auto channel = [](int n) { return member("IO_Num", n); };
    // Voltages go out in thousandths and are cut, not rounded: 2.5 becomes 2500, while 0.0015
    // gives 1.5 and is sent as 1. Set_IO_State picks its command by the type argument, 1 for an
    // analog output and 0 for a digital one, where a value such as 7 is sent as state 1.
    // Set_IO_Mode adds a zeroed realtime_speed member for mode 14 but leaves it out for mode 3;
    // the WithRealtimeSpeed call fills in its own 50 and 1.
    const WireRow rows[] = {
        {"set_DO_state", [](int s) { return Set_DO_State(s, 1, true, false); },
         request("set_DO_state", {channel(1), member("state", 1)})},
        {"set_AO_state", [](int s) { return Set_AO_State(s, 2, 2.5f, false); },
         request("set_AO_state", {channel(2), member("voltage", 2500)})},
        {"set_AO_state", [](int s) { return Set_AO_State_NonBlock(s, 2, 0.0015f); },
         request("set_AO_state", {channel(2), member("voltage", 1)})},
        // An analog value is given in whole volts.
        {"set_AO_state", [](int s) { return Set_IO_State(s, 1, 3, 5, false); },
         request("set_AO_state", {channel(3), member("voltage", 5000)})},
        {"set_DO_state", [](int s) { return Set_IO_State(s, 0, 4, 7, false); },
         request("set_DO_state", {channel(4), member("state", 1)})},
        {"get_DO_state", [&](int s) { return Get_DO_State(s, 1, &byte); }, request("get_DO_state", {channel(1)})},
        {"get_DI_state", [&](int s) { return Get_DI_State(s, 2, &byte); }, request("get_DI_state", {channel(2)})},
        {"get_AO_state", [&](int s) { return Get_AO_State(s, 3, &byte); }, request("get_AO_state", {channel(3)})},
        {"get_AI_state", [&](int s) { return Get_AI_State(s, 4, &byte); }, request("get_AI_state", {channel(4)})},
        {"get_IO_input", [&](int s) { return Get_IO_Input(s, digital, analog); }, request("get_IO_input")},
        {"get_IO_output", [&](int s) { return Get_IO_Output(s, digital, analog); }, request("get_IO_output")},
        {"get_IO_state", [&](int s) { return Get_IO_State(s, 2, &byte, &mode); },
         request("get_IO_state", {channel(2)})},
        {"set_IO_mode", [](int s) { return Set_IO_Mode(s, 2, 14); },
         request("set_IO_mode", {channel(2), member("IO_mode", 14),
                                 member("realtime_speed", "{\n\t\t\"speed\":\t0,\n\t\t\"mode\":\t0\n\t}")})},
        {"set_IO_mode", [](int s) { return Set_IO_Mode(s, 3, 3); },
         request("set_IO_mode", {channel(3), member("IO_mode", 3)})},
        {"set_IO_mode", [](int s) { return Set_IO_Mode_With_RealtimeSpeed(s, 1, 14, 50, 1); },
         request("set_IO_mode", {channel(1), member("IO_mode", 14),
                                 member("realtime_speed", "{\n\t\t\"speed\":\t50,\n\t\t\"mode\":\t1\n\t}")})},
        {"set_voltage", [](int s) { return Set_Voltage(s, 3, true); },
         request("set_voltage", {member("voltage_type", 3), member("start_enable", "true")})},
        {"get_voltage", [&](int s) { return Get_Voltage(s, &byte); }, request("get_voltage")},
        {"set_PWM", [](int s) { return Set_PWM(s, 1000, 50, false); },
         request("set_PWM", {member("PWM_Frq", 1000), member("PWM_Dpulse", 50)})},
        {"set_tool_DO_state", [](int s) { return Set_Tool_DO_State(s, 1, true, false); },
         request("set_tool_DO_state", {channel(1), member("state", 1)})},
        {"set_tool_IO_mode", [](int s) { return Set_Tool_IO_Mode(s, 2, false, false); },
         request("set_tool_IO_mode", {channel(2), member("state", 0)})},
        {"get_tool_IO_state", [&](int s) { return Get_Tool_IO_State(s, tool_modes, tool_states); },
         request("get_tool_IO_state")},
        {"set_tool_voltage", [](int s) { return Set_Tool_Voltage(s, 3, false); },
         request("set_tool_voltage", {member("voltage_type", 3)})},
        {"get_tool_voltage", [&](int s) { return Get_Tool_Voltage(s, &byte); }, request("get_tool_voltage")},
    };
    expect_wire(rows);
}

// Outputs are set with the waiting form and then read through separate queries, so a value has to
// pass through the simulated controller to be found again. Channels count from 1 but the arrays
// from 0: digital output 2 is found in digital[1].
TEST_F(Io, OutputsReadBack) {
    ASSERT_EQ(Set_DO_State(sock_, 2, true, true), NQ_OK);
    ASSERT_EQ(Set_AO_State(sock_, 1, 3.7f, true), NQ_OK);
    // Type 1 with value 2 puts 2 whole volts on analog output 3, which the array query below
    // returns as 2.0 in analog[2].
    ASSERT_EQ(Set_IO_State(sock_, 1, 3, 2, true), NQ_OK);
    // 9 is no valid state, so the 1 expected below can only have been written by the query. The
    // digital input read then has to replace that 1 with 0.
    uint8_t state = 9, volts = 0;
    ASSERT_EQ(Get_DO_State(sock_, 2, &state), NQ_OK);
    EXPECT_EQ(state, 1);
    ASSERT_EQ(Get_DI_State(sock_, 1, &state), NQ_OK);
    EXPECT_EQ(state, 0);
    // The byte query drops the fraction of 3.7 V; only the float array of Get_IO_Output keeps it.
    ASSERT_EQ(Get_AO_State(sock_, 1, &volts), NQ_OK);
    EXPECT_EQ(volts, 3);  // 3700 mV in whole volts
    ASSERT_EQ(Get_AI_State(sock_, 3, &volts), NQ_OK);
    EXPECT_EQ(volts, 2);

    // The fill values 9 and -1 differ from the results expected of written elements, so an element
    // the call skipped can be told from one it set to zero.
    int digital[4] = {9, 9, 9, 9};
    float analog[4] = {-1, -1, -1, -1};
    ASSERT_EQ(Get_IO_Output(sock_, digital, analog), NQ_OK);
    EXPECT_EQ(digital[1], 1);
    EXPECT_EQ(digital[0], 0);
    EXPECT_FLOAT_EQ(analog[0], 3.7f);
    EXPECT_FLOAT_EQ(analog[2], 2.0f);
    EXPECT_FLOAT_EQ(analog[3], -1.0f);  // three analog outputs
    // The arrays are reused on purpose: analog[3] still holds -1 from the output query, so reading
    // 0 proves that the input query writes the fourth element.
    ASSERT_EQ(Get_IO_Input(sock_, digital, analog), NQ_OK);
    EXPECT_FLOAT_EQ(analog[3], 0.0f);  // four analog inputs

    ASSERT_EQ(Set_Voltage(sock_, 3, true), NQ_OK);
    // volts still holds 2 from the analog read, so 3 has to come from this query.
    ASSERT_EQ(Get_Voltage(sock_, &volts), NQ_OK);
    EXPECT_EQ(volts, 3);
    EXPECT_EQ(Set_PWM(sock_, 1000, 50, true), NQ_OK);

    // The refusal comes back as the plain status 1, so a caller must compare with NQ_OK and not
    // look only for the named errors.
    EXPECT_EQ(Set_DO_State(sock_, 9, true, true), 1);  // no such channel
}

// A realtime speed set together with the mode has to be readable again, and a channel without one
// must not invent it.
TEST_F(Io, ChannelModeWithRealtimeSpeed) {
    ASSERT_EQ(Set_IO_Mode_With_RealtimeSpeed(sock_, 1, 14, 50, 1), NQ_OK);
    uint8_t state = 9, mode = 0, speed = 0, speed_mode = 0;
    ASSERT_EQ(Get_IO_State_With_RealtimeSpeed(sock_, 1, &state, &mode, &speed, &speed_mode), NQ_OK);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(speed, 50);
    EXPECT_EQ(speed_mode, 1);
    // The shorter query has no speed outputs but must report the same mode for the same channel.
    ASSERT_EQ(Get_IO_State(sock_, 1, &state, &mode), NQ_OK);
    EXPECT_EQ(mode, 14);
    EXPECT_EQ(state, 0);

    ASSERT_EQ(Set_IO_Mode(sock_, 2, 2), NQ_OK);
    // 77 marks both values as untouched. Mode 2 is set without a realtime speed, and the query
    // then succeeds while leaving the two outputs alone, so callers must initialise them before
    // the call.
    speed = 77;
    speed_mode = 77;
    ASSERT_EQ(Get_IO_State_With_RealtimeSpeed(sock_, 2, &state, &mode, &speed, &speed_mode), NQ_OK);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(speed, 77);
    EXPECT_EQ(speed_mode, 77);
}

// The two channels are set differently, one by state and one by mode, so swapped arrays or swapped
// channels would show: channel 2 switched on is states[1], channel 1 given mode true is modes[0].
TEST_F(Io, ToolChannelsAndVoltage) {
    ASSERT_EQ(Set_Tool_DO_State(sock_, 2, true, true), NQ_OK);
    ASSERT_EQ(Set_Tool_IO_Mode(sock_, 1, true, true), NQ_OK);
    ASSERT_EQ(Set_Tool_Voltage(sock_, 2, true), NQ_OK);
    // Starting at -1 makes the expected zeros meaningful, since they too have to be written by the
    // query.
    float modes[2] = {-1, -1}, states[2] = {-1, -1};
    ASSERT_EQ(Get_Tool_IO_State(sock_, modes, states), NQ_OK);
    EXPECT_FLOAT_EQ(modes[0], 1.0f);
    EXPECT_FLOAT_EQ(modes[1], 0.0f);
    EXPECT_FLOAT_EQ(states[0], 0.0f);
    EXPECT_FLOAT_EQ(states[1], 1.0f);
    uint8_t type = 0;
    ASSERT_EQ(Get_Tool_Voltage(sock_, &type), NQ_OK);
    EXPECT_EQ(type, 2);
}

// Each call has to fail with its own status before a request leaves. Stop_PWM gives the same
// status whether or not it is asked to wait, and one null output is enough to refuse a query whose
// other pointers are valid.
TEST_F(Io, RefusedBeforeAnythingIsSent) {
    uint8_t byte = 0;
    int digital[4];
    float analog[4];
    const struct {
        // Names the row in the failure message, as the calls themselves cannot be printed.
        const char* what;
        std::function<int()> call;
        int status;
    } rows[] = {
        {"stop PWM, send-and-wait", [&] { return Stop_PWM(sock_, true); }, NQ_ERR_REPLY_TYPE},
        {"stop PWM, send-only", [&] { return Stop_PWM(sock_, false); }, NQ_ERR_REPLY_TYPE},
        {"unknown I/O type", [&] { return Set_IO_State(sock_, 2, 1, 1, true); }, NQ_ERR_REPLY_VALUE_TYPE},
        {"null state", [&] { return Get_DO_State(sock_, 1, nullptr); }, NQ_ERR_ARGUMENT},
        {"null voltage", [&] { return Get_AI_State_Blcok(sock_, 1, nullptr); }, NQ_ERR_ARGUMENT},
        {"null analog", [&] { return Get_IO_Input(sock_, digital, nullptr); }, NQ_ERR_ARGUMENT},
        {"null mode", [&] { return Get_IO_State(sock_, 1, &byte, nullptr); }, NQ_ERR_ARGUMENT},
        {"null tool state", [&] { return Get_Tool_IO_State(sock_, analog, nullptr); }, NQ_ERR_ARGUMENT},
        {"null voltage type", [&] { return Get_Voltage(sock_, nullptr); }, NQ_ERR_ARGUMENT},
        {"unknown socket", [&] { return Get_DO_State(kStranger, 1, &byte); }, NQ_ERR_NO_CONNECTION},
    };
    for (const auto& row : rows) {
        // The count is taken anew for each row, so a request that slips out is charged to the call
        // that sent it and not to the rows after it.
        const std::size_t before = sim_.requests().size();
        EXPECT_EQ(row.call(), row.status) << row.what;
        EXPECT_TRUE(nothing_sent_after(before)) << row.what;
    }
}

// During an upload the outputs are still queued (and leave when it ends);
// the guarded commands refuse.
TEST_F(Io, UploadHoldsOutputsAndRefusesTheRest) {
    // Real buffers are passed so that the refusal below comes from the upload and not from the
    // null checks.
    int digital[4];
    float analog[4];
    {
        // The upload lasts as long as this object, so the closing brace of the block is what ends
        // it and lets the queued output go.
        UploadRunning upload;
        const std::size_t before = sim_.requests().size();
        // NQ_OK here means queued, not sent. Set_IO_State with type 0 also addresses a digital
        // output but is refused, so the two are not interchangeable during an upload.
        EXPECT_EQ(Set_DO_State(sock_, 1, true, false), NQ_OK);
        EXPECT_EQ(Set_IO_State(sock_, 0, 1, 1, false), NQ_ERR_FILE_TRANSFER);
        EXPECT_EQ(Get_IO_Output(sock_, digital, analog), NQ_ERR_FILE_TRANSFER);
        EXPECT_EQ(Set_IO_Mode(sock_, 1, 3), NQ_ERR_FILE_TRANSFER);
        EXPECT_EQ(Set_PWM(sock_, 1, 1, false), NQ_ERR_FILE_TRANSFER);
        // Without an upload this call returns NQ_ERR_REPLY_TYPE, so the upload check has to come
        // first.
        EXPECT_EQ(Stop_PWM(sock_, false), NQ_ERR_FILE_TRANSFER);
        // This has to be checked inside the block, because the queued request may leave as soon as
        // the upload ends.
        EXPECT_TRUE(nothing_sent_after(before));
    }
    // The request is waited for and not just counted, since it need not be out at the moment the
    // block closes.
    EXPECT_TRUE(sim_.wait_request("set_DO_state", kWait));
}

}  // namespace
