// List replies against the records they fill: a list as long as its record
// fills it; a longer one fills it too and says so with 10.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nq_link.h"
#include "nq_parsers_struct.h"
#include "nq_status.h"

namespace {

constexpr int kSock = 1006;

// What a parse left: its status and the name of the record's last entry.
struct Outcome {
    int status;
    std::string last;
};

struct ListCase {
    const char* name;
    int capacity;
    std::string (*entry)(const std::string& name);
    std::string (*reply)(const std::string& entries);
    Outcome (*parse)(std::string line);
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

Outcome names(std::string line, int (*parser)(char*, FRAME_NAME*, int*)) {
    FRAME_NAME list[NQ_NAME_LIST_CAPACITY + 1] = {};
    int count = 0;
    const int st = parser(line.data(), list, &count);
    EXPECT_EQ(list[NQ_NAME_LIST_CAPACITY].name[0], '\0') << "written past the list";
    return {st, list[NQ_NAME_LIST_CAPACITY - 1].name};
}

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
};

class ListCapacity : public ::testing::Test {
protected:
    void SetUp() override { SockInfo[0] = {kSock, 6, 41}; }
    void TearDown() override { SockInfo[0] = {}; }
};

TEST_F(ListCapacity, FullListsFitAndLongerOnesFillTheRecordAndGive10) {
    for (const ListCase& c : kCases) {
        for (const int entries : {c.capacity, c.capacity + 1, c.capacity + 50}) {
            std::string list;
            for (int i = 0; i < entries; ++i) {
                if (i) list += ',';
                list += c.entry(std::string("e").append(std::to_string(i)));
            }
            const Outcome got = c.parse(c.reply(list));
            EXPECT_EQ(got.status, entries > c.capacity ? NQ_ERR_REPLY_LENGTH : NQ_OK) << c.name << ", " << entries;
            EXPECT_EQ(got.last, std::string("e").append(std::to_string(c.capacity - 1))) << c.name << ", " << entries;
        }
    }
}

// The names' own end ("NULL") right after a full list is no overflow; a bad
// entry within the record still gives its own status, not 10.
TEST_F(ListCapacity, ListEndAndBadEntriesKeepTheirStatuses) {
    std::string names;
    for (int i = 0; i < NQ_NAME_LIST_CAPACITY; ++i) names += "\"n" + std::to_string(i) + "\",";
    std::string line = "{\"tool_names\":[" + names + "\"NULL\",\"x\"]}";
    FRAME_NAME list[NQ_NAME_LIST_CAPACITY] = {};
    int count = 0;
    EXPECT_EQ(Parser_Get_All_Tool_Frame(line.data(), list, &count), NQ_OK);
    EXPECT_EQ(count, NQ_NAME_LIST_CAPACITY);

    std::string spheres;
    for (int i = 0; i < NQ_ENVELOPE_CAPACITY + 1; ++i) {
        if (i) spheres += ',';
        spheres += i == 1 ? "{\"name\":\"s\"}" : "{\"name\":\"s\",\"radius\":1,\"x\":2,\"y\":3,\"z\":4}";
    }
    line = "{\"tool_name\":\"t\",\"list\":[" + spheres + "]}";
    ToolEnvelopeList l{};
    EXPECT_EQ(Parser_Get_Tool_Envelope(line.data(), &l), NQ_ERR_REPLY_FORMAT);
}

}  // namespace
