// List replies against the records they fill: a list as long as its record
// fills it; a longer one fills it too and says so with 10. Every parser that
// stores a list up to a capacity has its row here.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "nq_link.h"
#include "nq_parsers_struct.h"
#include "nq_realtime.h"
#include "nq_status.h"

namespace {

// Runs a table of list parsers, each fed generated replies holding as many entries as its record
// can keep, one more, and fifty more. Entry i is named or numbered i, so the last slot of a
// correctly filled record reads capacity - 1, whatever the parser. A row builds one entry, wraps
// the joined entries in a full reply and parses that into an Outcome, which the first test
// compares for every row and length. The second test sets the overflow status against list ends
// and faulty entries. Parsers that take a socket depend on the SockInfo entry the fixture
// installs.
constexpr int kSock = 1006;

// What a parse left: its status and the record's last entry (its name, or its
// number as text).
struct Outcome {
    int status;
    std::string last;
};

// One row of the table. The three members are plain function pointers, so the lambdas in a row
// must not capture anything; the capacities they use are constants and need no capture. entry
// turns a number's text into one list element, reply puts the comma-joined elements into a whole
// message, and parse must report the record's last slot, not the last element sent.
struct ListCase {
    const char* name;
    int capacity;
    std::string (*entry)(const std::string& name);
    std::string (*reply)(const std::string& entries);
    Outcome (*parse)(std::string line);
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }
std::string number(const std::string& n) { return n; }

// Taken from the array in the record itself, so the row follows the array if its size changes.
constexpr int kPushedErrorCodes = static_cast<int>(std::size(RobotStatus{}.err));

// A pushed state datagram with these error codes and a force sensor's coordinate.
std::string pushed_state(const std::string& codes, const std::string& coordinate) {
    // The codes stand before the force sensor in the text, so a coordinate that arrives shows that
    // parsing went on after an overlong code list.
    return "{\"joint_status\":{\"joint_current\":[1,1,1,1,1,1],\"joint_en_flag\":[1,1,1,1,1,1],"
           "\"joint_err_code\":[0,0,0,0,0,0],\"joint_position\":[0,0,0,0,0,0],\"joint_temperature\":[0,0,0,0,0,0],"
           "\"joint_voltage\":[0,0,0,0,0,0]},\"waypoint\":{\"quat\":[1,0,0,0],\"euler\":[0,0,0],\"position\":[0,0,0]},"
           "\"err\":[" +
           codes +
           "],\"six_force_sensor\":{\"force\":[1,2,3,4,5,6],\"zero_force\":[0,0,0,0,0,0],\"coordinate\":" + coordinate +
           "}}";
}

// A running program's state with these loops and loop counts.
std::string run_state(const std::string& loops, const std::string& counts) {
    return "{\"command\":\"get_program_run_state\",\"run_state\":1,\"plan_speed\":50,\"step_mode\":0,\"id\":2,"
           "\"plan_num\":1,\"loop_num\":[" +
           loops + "],\"loop_cont\":[" + counts + "]}";
}

struct RunState {
    int status;
    int count;
    int loops[NQ_PROGRAM_LOOP_CAPACITY];
    int counts[NQ_PROGRAM_LOOP_CAPACITY];
};

// The line is taken by value because the parser wants a writable char pointer; each call then
// works on its own copy. Only the status, the two lists and their shared count are kept, and the
// other outputs are there to satisfy the signature.
RunState parse_run_state(std::string line) {
    RunState s{};
    int run = 0, id = 0, plan = 0, speed = 0, step = 0, edit = 0;
    s.status =
        Parser_Get_Program_Run_State(line.data(), &run, &id, &plan, s.loops, s.counts, &s.count, &speed, &step, &edit);
    return s;
}

// Error codes of a state reply, written into a list one longer than the record.
Outcome error_codes(std::string line, int (*parser)(int, char*, float*, Pose*, uint16_t*, uint8_t*)) {
    float joint[7] = {};
    Pose pose{};
    // The extra element is a guard. It starts at 0, while the first surplus code equals the
    // capacity and so is not 0: with a capacity of 24 the codes run 0 to 23 and the surplus one is
    // 24, which would show up here if it were stored.
    uint16_t err[NQ_ERROR_CODE_CAPACITY + 1] = {};
    uint8_t count = 0;
    const int st = parser(kSock, line.data(), joint, &pose, err, &count);
    EXPECT_EQ(err[NQ_ERROR_CODE_CAPACITY], 0) << "written past the list";
    // The count has to stop at the capacity as well, since a caller that loops up to it would
    // otherwise read beyond its own array.
    EXPECT_EQ(count, NQ_ERROR_CODE_CAPACITY);
    return {st, std::to_string(err[NQ_ERROR_CODE_CAPACITY - 1])};
}

// Shared by the four frame-name rows, whose parsers have the same signature. The list has one
// zeroed guard element past the capacity; the first surplus name starts with a digit, so storing
// it would make the guard's first character non-zero.
Outcome names(std::string line, int (*parser)(char*, FRAME_NAME*, int*)) {
    FRAME_NAME list[NQ_NAME_LIST_CAPACITY + 1] = {};
    int count = 0;
    const int st = parser(line.data(), list, &count);
    EXPECT_EQ(list[NQ_NAME_LIST_CAPACITY].name[0], '\0') << "written past the list";
    return {st, list[NQ_NAME_LIST_CAPACITY - 1].name};
}

// To cover another parser, add a row: label, capacity, entry, reply, parse. The label is printed
// when a check fails, so it should tell the row apart from its neighbours.
const ListCase kCases[] = {
    {"waypoint page", NQ_WAYPOINT_LIST_CAPACITY,
     [](const std::string& n) {
         return "{\"point_name\":" + quoted(n) +
                ",\"tool_frame\":\"t\",\"work_frame\":\"w\",\"time\":\"2026-01-01 00:00:00\","
                "\"joint\":[0,0,0,0,0,0],\"pose\":[0,0,0,0,0,0]}";
     },
     [](const std::string& e) {
         return "{\"command\":\"get_global_waypoints_list\",\"total_size\":200,\"list\":[" + e + "]}";
     },
     [](std::string line) {
         // A fresh record for each parse, so a name left by an earlier length cannot pass for one
         // stored now. The Outcome holds its own copy of the name, which outlives the page.
         auto page = std::make_unique<WaypointsList>();
         const int st = Parser_Get_Global_Waypoints_List(kSock, line.data(), page.get());
         return Outcome{st, page->list[NQ_WAYPOINT_LIST_CAPACITY - 1].point_name};
     }},
    {"program page", NQ_PROGRAM_LIST_CAPACITY,
     [](const std::string& n) { return "{\"id\":1,\"size\":2,\"speed\":3,\"trajectory_name\":" + quoted(n) + "}"; },
     [](const std::string& e) {
         return "{\"command\":\"get_program_trajectory_list\",\"page_num\":1,\"page_size\":200,\"total_size\":200,"
                "\"vague_search\":\"\",\"list\":[" +
                e + "]}";
     },
     [](std::string line) {
         auto page = std::make_unique<ProgramTrajectoryData>();
         const int st = Parser_Get_Program_Trajectory_List(line.data(), page.get());
         return Outcome{st, page->list[NQ_PROGRAM_LIST_CAPACITY - 1].trajectory_name};
     }},
    {"tool envelope", NQ_ENVELOPE_CAPACITY,
     [](const std::string& n) { return "{\"name\":" + quoted(n) + ",\"radius\":1,\"x\":2,\"y\":3,\"z\":4}"; },
     [](const std::string& e) {
         return "{\"command\":\"get_tool_envelope\",\"tool_name\":\"t\",\"list\":[" + e + "]}";
     },
     [](std::string line) {
         ToolEnvelopeList l{};
         const int st = Parser_Get_Tool_Envelope(line.data(), &l);
         EXPECT_EQ(l.count, NQ_ENVELOPE_CAPACITY);
         return Outcome{st, l.list[NQ_ENVELOPE_CAPACITY - 1].name};
     }},
    {"zone list", NQ_FENCE_LIST_CAPACITY,
     [](const std::string& n) {
         return "{\"form_name\":" + quoted(n) + ",\"form\":3,\"x\":1,\"y\":2,\"z\":3,\"radius\":4}";
     },
     [](const std::string& e) { return "{\"command\":\"get_electronic_fence_list_infos\",\"info_list\":[" + e + "]}"; },
     [](std::string line) {
         ElectronicFenceConfig list[NQ_FENCE_LIST_CAPACITY] = {};
         int count = 0;
         const int st = Parser_Get_Electronic_Fence_List_Info(line.data(), list, &count);
         return Outcome{st, list[NQ_FENCE_LIST_CAPACITY - 1].form_name};
     }},
    {"zone names", NQ_NAME_LIST_CAPACITY, quoted,
     [](const std::string& e) {
         // This reply closes its names with the "NULL" end mark. At exactly the capacity the mark
         // is the next element and the status stays 0; with one name more, that name comes before
         // the mark and the list counts as too long.
         return "{\"command\":\"get_electronic_fence_list_names\",\"name_list\":[" + e + ",\"NULL\"]}";
     },
     [](std::string line) {
         ElectronicFenceNames list[NQ_NAME_LIST_CAPACITY] = {};
         int count = 0;
         const int st = Parser_Get_Electronic_Fence_List_Names(line.data(), list, &count);
         return Outcome{st, list[NQ_NAME_LIST_CAPACITY - 1].name};
     }},
    {"tool frames", NQ_NAME_LIST_CAPACITY, quoted,
     [](const std::string& e) { return "{\"command\":\"total_tool_frame\",\"tool_names\":[" + e + "]}"; },
     [](std::string line) { return names(line, Parser_Get_All_Tool_Frame); }},
    {"work frames", NQ_NAME_LIST_CAPACITY, quoted,
     [](const std::string& e) { return "{\"command\":\"total_work_frame\",\"frame_names\":[" + e + "]}"; },
     [](std::string line) { return names(line, Parser_Get_All_Work_Frame); }},
    {"tool frames, second generation", NQ_NAME_LIST_CAPACITY, quoted,
     [](const std::string& e) { return "{\"command\":\"total_tool_frame\",\"tool_names\":[" + e + "]}"; },
     [](std::string line) { return names(line, Parser_Get_All_Tool_Frame_E); }},
    {"work frames, second generation", NQ_NAME_LIST_CAPACITY, quoted,
     [](const std::string& e) { return "{\"command\":\"total_work_frame\",\"frame_names\":[" + e + "]}"; },
     [](std::string line) { return names(line, Parser_Get_All_Work_Frame_E); }},
    {"arm state error codes", NQ_ERROR_CODE_CAPACITY, number,
     [](const std::string& e) {
         return "{\"state\":\"current_arm_state\",\"arm_state\":{\"pose\":[1,2,3,4,5,6],\"joint\":[1,2,3,4,5,6],"
                "\"err\":[" +
                e + "]}}";
     },
     [](std::string line) { return error_codes(line, Parser_Arm_State); }},
    {"joint state error codes", NQ_ERROR_CODE_CAPACITY, number,
     [](const std::string& e) {
         return "{\"state\":\"arm_all_state\",\"all_state\":{\"temperature\":[1,2,3,4,5,6],\"current\":[1,2,3,4,5,6],"
                "\"voltage\":[1,2,3,4,5,6],\"en_flag\":[1,1,1,1,1,1],\"err_flag\":[0,0,0,0,0,0],\"err\":[" +
                e + "]}}";
     },
     [](std::string line) {
         JOINT_STATE s{};
         const int st = Parser_Arm_All_State(kSock, line.data(), &s);
         EXPECT_EQ(s.err_len, NQ_ERROR_CODE_CAPACITY);
         return Outcome{st, std::to_string(s.err[NQ_ERROR_CODE_CAPACITY - 1])};
     }},
    {"pushed state error codes", kPushedErrorCodes, number, [](const std::string& e) { return pushed_state(e, "3"); },
     [](std::string line) {
         RobotStatus s{};
         const int st = Parser_Realtime_Arm_Joint_State(line.c_str(), &s);
         EXPECT_EQ(s.err_len, kPushedErrorCodes);
         EXPECT_EQ(s.coordinate, 3) << "the members after the codes were read too";
         return Outcome{st, std::to_string(s.err[kPushedErrorCodes - 1])};
     }},
    {"program loops", NQ_PROGRAM_LOOP_CAPACITY, number, [](const std::string& e) { return run_state(e, e); },
     [](std::string line) {
         // The same numbers went into both lists, so loops and loop counts overflow together and
         // their last slots must match.
         const RunState s = parse_run_state(line);
         EXPECT_EQ(s.count, NQ_PROGRAM_LOOP_CAPACITY);
         EXPECT_EQ(s.counts[NQ_PROGRAM_LOOP_CAPACITY - 1], NQ_PROGRAM_LOOP_CAPACITY - 1) << "loop counts read as well";
         return Outcome{s.status, std::to_string(s.loops[NQ_PROGRAM_LOOP_CAPACITY - 1])};
     }},
};

class ListCapacity : public ::testing::Test {
protected:
    // The entry is written straight into the table, without opening a socket. Its 6 is the joint
    // count and has to agree with the six-element joint arrays in the replies above.
    void SetUp() override { SockInfo[0] = {kSock, 6, 41}; }
    // Clears the entry again, so later tests in the same process do not find this socket.
    void TearDown() override { SockInfo[0] = {}; }
};

TEST_F(ListCapacity, FullListsFitAndLongerOnesFillTheRecordAndGive10) {
    for (const ListCase& c : kCases) {
        // The exact fit catches a parser that reports overflow one entry too early, one more
        // catches one that reports it too late or writes beyond the record, and fifty more a list
        // far past the end.
        for (const int entries : {c.capacity, c.capacity + 1, c.capacity + 50}) {
            std::string list;
            for (int i = 0; i < entries; ++i) {
                if (i) list += ',';
                list += c.entry(std::to_string(i));
            }
            const Outcome got = c.parse(c.reply(list));
            // For a capacity of 10, the lengths 10, 11 and 60 give OK, 10 and 10 as statuses.
            EXPECT_EQ(got.status, entries > c.capacity ? NQ_ERR_REPLY_LENGTH : NQ_OK) << c.name << ", " << entries;
            // The last slot is the same at all three lengths: an overlong list is cut at its end,
            // and the entries that fit are still stored.
            EXPECT_EQ(got.last, std::to_string(c.capacity - 1)) << c.name << ", " << entries;
        }
    }
}

// The names' own end ("NULL") right after a full list is no overflow; a bad
// entry within the record still gives its own status, not 10.
TEST_F(ListCapacity, ListEndAndBadEntriesKeepTheirStatuses) {
    std::string names;
    for (int i = 0; i < NQ_NAME_LIST_CAPACITY; ++i) names += "\"n" + std::to_string(i) + "\",";
    // Each name brings its own trailing comma, so the end mark follows directly. The "x" behind it
    // must be neither counted nor taken as overflow.
    std::string line = "{\"tool_names\":[" + names + "\"NULL\",\"x\"]}";
    FRAME_NAME list[NQ_NAME_LIST_CAPACITY] = {};
    int count = 0;
    EXPECT_EQ(Parser_Get_All_Tool_Frame(line.data(), list, &count), NQ_OK);
    EXPECT_EQ(count, NQ_NAME_LIST_CAPACITY);

    std::string spheres;
    // One sphere too many, and the one at index 1 lacks its radius and coordinates. Both faults
    // are in the same reply, and the bad entry decides the status.
    for (int i = 0; i < NQ_ENVELOPE_CAPACITY + 1; ++i) {
        if (i) spheres += ',';
        spheres += i == 1 ? "{\"name\":\"s\"}" : "{\"name\":\"s\",\"radius\":1,\"x\":2,\"y\":3,\"z\":4}";
    }
    line = "{\"tool_name\":\"t\",\"list\":[" + spheres + "]}";
    ToolEnvelopeList l{};
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &l), NQ_ERR_REPLY_FORMAT);

    // A fault after a list longer than its record: the fault's own status.
    std::string longer;
    for (int i = 0; i < NQ_PROGRAM_LOOP_CAPACITY + 1; ++i) {
        if (i) longer += ',';
        longer += std::to_string(i);
    }
    // The loops alone would give 10, but the text among the loop counts is a wrong type, and that
    // status replaces the overflow.
    EXPECT_EQ(parse_run_state(run_state(longer, "1,\"x\"")).status, NQ_ERR_REPLY_VALUE_TYPE);
    RobotStatus pushed{};
    // Here the coordinate is text where a number belongs; it is read after the codes, and its type
    // error is what the call returns.
    EXPECT_EQ(Parser_Realtime_Arm_Joint_State(pushed_state(longer, "\"x\"").c_str(), &pushed), NQ_ERR_REPLY_VALUE_TYPE);
}

}  // namespace
