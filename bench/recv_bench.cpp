// Receive path cost: cutting, classifying and parsing reply lines, and parsing
// full-size real-time datagrams.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/recv_framer.h"
#include "nq_link.h"
#include "nq_parsers.h"
#include "nq_realtime.h"

namespace {

// Reply lines as a controller sends them, with the parser each one is routed to.
struct Recorded {
    // Points at a string literal, which must not be written to; a parser takes a writable char*,
    // so a line is copied before it is parsed.
    const char* line;
    // Null for a line that is only classified. The lambdas in kLines capture nothing, so they
    // convert to this plain pointer while fixing the extra arguments a parser needs.
    int (*parse)(char* line);
};

// Output space shared by the parsers in kLines. Each parse overwrites what the one before left,
// and no benchmark reads the values.
float g_floats[16];
int g_ints[16];
uint8_t g_bytes[16];

// The benchmarks walk this table in order, so adding or removing a line shifts their averages. The
// line no word matches has to stay last, because BM_ClassifyUnknownLine picks it by position.
const Recorded kLines[] = {
    {R"({"state":"joint_state","joint":[1000,2000,3000,4000,5000,6000],"pose":[100000,0,300000,3141,0,0],"arm_err":0})",
     nullptr},
    {R"({"state":"current_trajectory_state","trajectory_state":true,"device":0,"trajectory_connect":0})", nullptr},
    {R"({"receive_state":true,"command":"movel"})", nullptr},
    {R"({"command":"set_joint_max_speed","joint_max_speed":true})", Parser_Joint_Speed},
    {R"({"command":"set_arm_stop","arm_stop":true})", Parser_Move_Stop},
    {R"({"command":"set_DO_state","set_state":true})", Parser_Set_DO_State},
    {R"({"state":"joint_max_speed","joint_speed":[180000,180000,180000,225000,225000,225000]})",
     [](char* l) { return Parser_Get_Joint_Speed(1234, l, g_floats); }},
    {R"({"state":"current_joint_temperature","joint_temperature":[30100,30200,30300,30400,30500,30600]})",
     [](char* l) { return Parser_Joint_Temperature(1234, l, g_floats); }},
    {R"({"state":"IO_state","IO_state":1,"IO_Mode":14,"realtime_speed":{"speed":30,"mode":2}})",
     [](char* l) { return Parser_Get_IO_State(l, g_bytes, g_bytes + 1, g_bytes + 2, g_bytes + 3); }},
    {R"({"state":"controller_state","voltage":24000,"current":1500,"temperature":40000,"err_flag":0})",
     [](char* l) { return Parser_Controller_State(l, g_floats, g_floats + 1, g_floats + 2, nullptr); }},
    {R"({"state":"arm_max_line_speed","arm_line_speed":250})",
     [](char* l) { return Parser_Get_Arm_Line_Speed(l, g_floats); }},
    {R"({"state":"get_collision_stage","collision_stage":3})",
     [](char* l) { return Parser_Get_Collision_Stage(g_ints, l); }},
    {R"({"something":"the controller added later","value":1})", nullptr},
};

// Writes slot 0 of the table directly, with no socket opened. 1234 is the number the joint speed
// and joint temperature entries of kLines pass to their parsers, so the two must change together.
void register_six_joint_connection() { SockInfo[0] = Socket_Entry{1234, 6, 41}; }

// Each iteration classifies one line and moves to the next, wrapping from index 12 to 0, so the
// time reported is an average over the mix and not the cost of one kind of line.
void BM_ClassifyLine(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Get_Json_KeyCode(kLines[i].line));
        i = (i + 1) % std::size(kLines);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyLine);

// A line no word matches: the whole table is searched.
void BM_ClassifyUnknownLine(benchmark::State& state) {
    const char* line = kLines[std::size(kLines) - 1].line;
    for (auto _ : state) benchmark::DoNotOptimize(Get_Json_KeyCode(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyUnknownLine);

void BM_ClassifyAndParseLine(benchmark::State& state) {
    register_six_joint_connection();
    std::vector<std::string> lines;
    for (const Recorded& r : kLines) lines.emplace_back(r.line);
    // Has to hold the longest line of kLines with its terminating zero: a line of more than 511
    // characters would overrun it in the memcpy below.
    std::vector<char> scratch(512);
    std::size_t i = 0;
    for (auto _ : state) {
        const Recorded& r = kLines[i];
        // A fresh copy per iteration, since a parser gets a writable buffer and the next round
        // needs the line intact. The size + 1 brings the terminating zero along. This copy is part
        // of the measured time.
        std::memcpy(scratch.data(), lines[i].c_str(), lines[i].size() + 1);
        benchmark::DoNotOptimize(Get_Json_KeyCode(scratch.data()));
        // Four of the thirteen lines have no parser and cost only their classification here, which
        // lowers the average per item.
        if (r.parse) benchmark::DoNotOptimize(r.parse(scratch.data()));
        i = (i + 1) % std::size(kLines);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyAndParseLine);

// Cutting a stream of replies received in 2 KB pieces; items are lines.
void BM_FrameLines(benchmark::State& state) {
    std::string stream;
    std::size_t lines = 0;
    // Whole rounds of kLines are added until 64 KB is reached, so the stream ends just after a
    // line end and a pass leaves no half line for the next one.
    while (stream.size() < 64 * 1024) {
        for (const Recorded& r : kLines) {
            stream += r.line;
            stream += "\r\n";
            ++lines;
        }
    }
    // One framer serves all passes, because a 2048-byte piece can end in the middle of a line
    // whose rest comes with the next piece.
    nq::ReplyFramer framer;
    std::size_t cut = 0;
    // Reads the first character of each line handed over, so the work has a result that
    // DoNotOptimize can keep alive after the loop.
    auto sink = [&](char* line) { cut += line[0] != '\0'; };
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += 2048)
            framer.feed(stream.data() + at, std::min<std::size_t>(2048, stream.size() - at), sink);
    }
    benchmark::DoNotOptimize(cut);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_FrameLines);

// The adjacent raw strings join into one JSON text without line breaks. Its joint arrays hold
// seven values, unlike the six in kLines.
std::string full_datagram() {
    return R"({"hand":{"hand_pos":[1,2,3,4,5,6],"hand_angle":[1,2,3,4,5,6],"hand_force":[1,2,3,4,5,6],)"
           R"("hand_state":[0,0,0,0,0,1],"hand_err":0},"aloha_state":{"io1_state":1,"io2_state":0},)"
           R"("arm_current_status":"move_J","lift_state":{"pos":1500,"height":100,"current":2,"err_flag":0,"en_flag":1},)"
           R"("expand_state":{"joint_id":1,"mode":2,"pos":-2500,"current":3,"err_flag":0,"en_flag":1},)"
           R"("joint_status":{"joint_speed":[6000,6000,6000,6000,6000,6000,6000],)"
           R"("joint_current":[1500,1500,1500,1500,1500,1500,1500],"joint_en_flag":[1,1,1,1,1,1,1],)"
           R"("joint_err_code":[0,0,0,0,0,0,0],"joint_position":[90000,-45500,12345,0,-12345,1,179999],)"
           R"("joint_temperature":[30000,30000,30000,30000,30000,30000,30000],)"
           R"("joint_voltage":[48000,48000,48000,48000,48000,48000,48000]},)"
           R"("waypoint":{"quat":[1000000,0,0,0],"euler":[3141,0,-1571],"position":[500000,-250000,1000000]},)"
           R"("err":[0],"six_force_sensor":{"force":[1000,2000,3000,4000,5000,6000],)"
           R"("zero_force":[0,0,0,0,0,500],"coordinate":1}})";
}

void BM_ParseDatagram(benchmark::State& state) {
    const std::string text = full_datagram();
    // Reused by every iteration, so clearing it is not measured and each parse writes over the
    // previous result.
    RobotStatus st{};
    for (auto _ : state) benchmark::DoNotOptimize(Parser_Realtime_Arm_Joint_State(text.c_str(), &st));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ParseDatagram);

}  // namespace

BENCHMARK_MAIN();
