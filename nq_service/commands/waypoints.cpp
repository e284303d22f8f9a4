// Global waypoints stored in the controller: add, update, delete, read one by
// name, read the store page by page.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "commands/family.h"
#include "nq_waypoints.h"

using namespace nq::cmd;

namespace {

// Add and update texts are built in the larger buffer (a queue record holds it).
constexpr std::size_t kWaypointRequestBytes = kMaxRequestBytes;
constexpr int kListExtraMs = 100000;

// A name field of the caller's record, read no further than the field.
template <std::size_t N>
std::string field(const char (&text)[N]) {
    return std::string(text, strnlen(text, N - 1));
}

void stamp_now(char (&out)[20]) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Nothing (an empty stamp) rather than a cut one past the year 9999.
    if (std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &t) == 0) out[0] = '\0';
}

// The waypoint as sent: the time stamp is the time of the call.
auto waypoint_request(const char* word, Waypoint w) {
    stamp_now(w.time);
    return [word, w](const Conn& c) {
        Request r(word);
        r.text("point_name", field(w.point_name).c_str())
            .joints("joint", w.joint, 1000.0f, c)
            .pose("pose", w.pose)
            .text("work_frame", field(w.work_frame).c_str())
            .text("tool_frame", field(w.tool_frame).c_str())
            .text("time", w.time);
        return r;
    };
}

Request named(const char* word, const char* point_name) {
    return std::move(Request(word).text("point_name", point_name));
}

Request page_request(const WaypointsList& l) {
    Request r("get_global_waypoints_list");
    if (l.page_num > 0) r.integer("page_num", l.page_num);
    if (l.page_size > 0) r.integer("page_size", l.page_size);
    const std::string filter = field(l.vague_search);
    if (!filter.empty()) r.text("vague_search", filter.c_str());
    return r;
}

}  // namespace

int Add_Global_Waypoint_Block(int sock, Waypoint waypoint) {
    return ack(sock, Add_Global_Waypoint_Cmd, waypoint_request("add_global_waypoint", waypoint), out_time(),
               kWaypointRequestBytes);
}
int Add_Global_Waypoint(int sock, Waypoint waypoint) {
    return ask(sock, [&] { return Add_Global_Waypoint_Block(sock, waypoint); });
}

int Update_Global_Waypoint_Block(int sock, Waypoint waypoint) {
    return ack(sock, Update_Global_Waypoint_Cmd, waypoint_request("update_global_waypoint", waypoint), out_time(),
               kWaypointRequestBytes);
}
int Update_Global_Waypoint(int sock, Waypoint waypoint) {
    return ask(sock, [&] { return Update_Global_Waypoint_Block(sock, waypoint); });
}

int Delete_Global_Waypoint_Block(int sock, const char* point_name) {
    return ack(sock, Delete_Global_Waypoint_Cmd, named("delete_global_waypoint", point_name));
}
int Delete_Global_Waypoint(int sock, const char* point_name) {
    return ask(
        sock, [&] { return Delete_Global_Waypoint_Block(sock, point_name); }, point_name);
}

int Given_Global_Waypoint_Block(int sock, const char* point_name, Waypoint* waypoint) {
    if (Status st = need(point_name, waypoint)) return st;
    return query(sock, Given_Global_Waypoint_Cmd, named("given_global_waypoint", point_name), whole_into(waypoint),
                 Take::consume_clear);
}
int Given_Global_Waypoint(int sock, const char* point_name, Waypoint* waypoint) {
    return ask(
        sock, [&] { return Given_Global_Waypoint_Block(sock, point_name, waypoint); }, point_name, waypoint);
}

int Get_Global_Point_List_Block(int sock, WaypointsList* list) {
    if (Status st = need(list)) return st;
    return query(sock, Get_Global_Waypoint_List_Cmd, page_request(*list), whole_into(list), Take::consume_clear,
                 out_time_plus(kListExtraMs));
}
int Get_Global_Point_List(int sock, WaypointsList* list) {
    return ask(
        sock, [&] { return Get_Global_Point_List_Block(sock, list); }, list);
}
