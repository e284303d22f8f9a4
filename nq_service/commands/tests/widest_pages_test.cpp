// The widest pages a controller can answer the page queries with arrive whole:
// every entry the record holds, every text as long as its field keeps and
// written as escapes, every number as wide as an int prints.
#include <cjson/cJSON.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "command_fixture.h"
#include "link/recv_framer.h"
#include "link/reply_widths.h"
#include "nq_parsers_struct.h"
#include "nq_programs.h"
#include "nq_waypoints.h"

using namespace nq::test;

namespace {

// A text filling a field of `field_bytes`, each byte one that JSON writes as "\u00xx".
std::string escapes(std::size_t field_bytes, char c) { return std::string(field_bytes - 1, c); }

// INT_MIN prints as -2147483648, 11 characters, the longest text an int can have.
void add_numbers(cJSON* object, const char* key, int n) {
    cJSON* array = cJSON_AddArrayToObject(object, key);
    for (int i = 0; i < n; ++i) cJSON_AddItemToArray(array, cJSON_CreateNumber(INT_MIN));
}

// Each text is one byte shorter than its field, leaving room for the terminating zero. Every field
// gets its own control byte, so a text that lands in the wrong field fails its comparison.
const std::string kPointName = escapes(sizeof(Waypoint{}.point_name), '\x01');
const std::string kToolFrame = escapes(sizeof(Waypoint{}.tool_frame), '\x02');
const std::string kWorkFrame = escapes(sizeof(Waypoint{}.work_frame), '\x03');
const std::string kTime = escapes(sizeof(Waypoint{}.time), '\x04');
const std::string kProgramName = escapes(sizeof(ProgramTrajectoryItem{}.trajectory_name), '\x05');

// A page of `entries`, each filled by fill(entry), with the page members echoed.
template <class Fill>
std::string widest_page(const char* command, std::size_t search_bytes, int entries, Fill fill) {
    cJSON* page = cJSON_CreateObject();
    cJSON_AddStringToObject(page, "command", command);
    cJSON_AddNumberToObject(page, "page_num", INT_MIN);
    cJSON_AddNumberToObject(page, "page_size", entries);
    cJSON_AddNumberToObject(page, "total_size", INT_MIN);
    // The search text counts towards the width too, so it is filled to its field's length with a
    // byte that is also printed as a six-character escape.
    cJSON_AddStringToObject(page, "vague_search", escapes(search_bytes, '\x1f').c_str());
    cJSON* list = cJSON_AddArrayToObject(page, "list");
    for (int i = 0; i < entries; ++i) {
        cJSON* entry = cJSON_CreateObject();
        fill(entry);
        cJSON_AddItemToArray(list, entry);
    }
    // The print is a separate allocation: it is copied into the string before being freed, and
    // deleting the page frees the entries attached to it.
    char* text = cJSON_PrintUnformatted(page);
    std::string out = text;
    cJSON_free(text);
    cJSON_Delete(page);
    return out;
}

std::string widest_waypoint_page() {
    return widest_page("get_global_waypoints_list", sizeof(WaypointsList{}.vague_search), NQ_WAYPOINT_LIST_CAPACITY,
                       [](cJSON* w) {
                           cJSON_AddStringToObject(w, "point_name", kPointName.c_str());
                           cJSON_AddStringToObject(w, "tool_frame", kToolFrame.c_str());
                           cJSON_AddStringToObject(w, "work_frame", kWorkFrame.c_str());
                           cJSON_AddStringToObject(w, "time", kTime.c_str());
                           // Seven joints and six pose numbers make the entry as wide as it gets;
                           // a six-joint arm would send one number less.
                           add_numbers(w, "joint", 7);
                           add_numbers(w, "pose", 6);
                       });
}

std::string widest_program_page() {
    return widest_page("get_program_trajectory_list", sizeof(ProgramTrajectoryData{}.vague_search),
                       NQ_PROGRAM_LIST_CAPACITY, [](cJSON* p) {
                           for (const char* key : {"id", "size", "speed"}) cJSON_AddNumberToObject(p, key, INT_MIN);
                           cJSON_AddStringToObject(p, "trajectory_name", kProgramName.c_str());
                       });
}

// Seven joints: the widest waypoint.
class WidestPages : public Connected {
protected:
    void SetUp() override { connect(1); }

    // The page is as wide as the receive side was sized for, and fits.
    static void expect_sized_for(const std::string& page, std::size_t widest) {
        // The page must stay within the computed width but above nine tenths of it: for a width of
        // 1000, 901 to 1000 bytes pass. The lower bound catches a model that has grown far beyond
        // what a page can need.
        EXPECT_LE(page.size(), widest);
        EXPECT_GT(page.size(), widest * 9 / 10) << "the width model is far off";
        // The two added bytes are the room a "\r\n" line end takes after the text.
        EXPECT_LE(page.size() + 2, nq::ReplyFramer::kTextBytes - 1);
    }
};

TEST_F(WidestPages, FullWaypointPageWithLongestNamesArrives) {
    const std::string page = widest_waypoint_page();
    expect_sized_for(page, nq::widest::kWaypointPage);
    sim_.on("get_global_waypoints_list", nq::sim::answer(page));
    auto list = std::make_unique<WaypointsList>();
    ASSERT_EQ(Get_Global_Point_List(sock_, list.get()), NQ_OK);
    EXPECT_EQ(list->total_size, INT_MIN);
    // The first and last entries are enough to show a page cut short or shifted, since the last
    // one arrives only if everything before it did.
    for (const int i : {0, NQ_WAYPOINT_LIST_CAPACITY - 1}) {
        const Waypoint& w = list->list[i];
        EXPECT_EQ(w.point_name, kPointName) << i;
        EXPECT_EQ(w.tool_frame, kToolFrame) << i;
        EXPECT_EQ(w.work_frame, kWorkFrame) << i;
        EXPECT_EQ(w.time, kTime) << i;
        // The seventh joint is the last number of its array. It comes back divided by 1000, about
        // -2147483.6, so the comparison is made in float precision.
        EXPECT_FLOAT_EQ(w.joint[6], INT_MIN / 1000.0f) << i;
    }
}

TEST_F(WidestPages, FullProgramPageWithLongestNamesArrives) {
    const std::string page = widest_program_page();
    expect_sized_for(page, nq::widest::kProgramPage);
    sim_.on("get_program_trajectory_list", nq::sim::answer(page));
    auto data = std::make_unique<ProgramTrajectoryData>();
    // This query is given a page size, the full capacity of the list, whereas the waypoint query
    // above leaves its request fields zeroed.
    data->page_size = NQ_PROGRAM_LIST_CAPACITY;
    ASSERT_EQ(Get_Program_Trajectory_List(sock_, data.get()), NQ_OK);
    EXPECT_EQ(data->total_size, INT_MIN);
    // The last entry stands for the whole page: its name must come back unescaped at full length
    // and its id as the same INT_MIN.
    EXPECT_EQ(data->list[NQ_PROGRAM_LIST_CAPACITY - 1].trajectory_name, kProgramName);
    EXPECT_EQ(data->list[NQ_PROGRAM_LIST_CAPACITY - 1].id, INT_MIN);
}

}  // namespace
