// The facade's global-waypoint methods.
#include <algorithm>
#include <cstring>

#include "NQ_Service.h"
#include "commands/conn.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

namespace {

// Only the connection's joints are read from the caller's array.
Waypoint build(int sock, const char* point_name, const char* work_frame, const char* tool_frame, const float* joint,
               const Pose& pose) {
    // Starting from zero leaves the joints beyond the connection's count at 0 when the waypoint is
    // sent.
    Waypoint w{};
    // Names too long for their field are shortened without an error, and the rest of the field is
    // zero.
    nq::facade::cut_text(w.point_name, point_name);
    nq::facade::cut_text(w.work_frame, work_frame);
    nq::facade::cut_text(w.tool_frame, tool_frame);
    nq::cmd::Conn c;
    // A socket that does not resolve is not reported here; six joints are assumed and the waypoint
    // is still built. On a seven-joint connection the caller's array must hold seven values.
    const int joints = nq::cmd::resolve(sock, &c) == NQ_OK ? c.joints : 6;
    if (joint) std::copy_n(joint, joints, w.joint);
    w.pose = pose;
    return w;
}

}  // namespace

int NQ_Service::Service_Add_Global_Waypoint(int sock, Waypoint waypoint) { return Add_Global_Waypoint(sock, waypoint); }
int NQ_Service::Service_Add_Global_Waypoint(int sock, const char* point_name, const char* work_frame,
                                            const char* tool_frame, float* joint, Pose pose) {
    // This has to come before build, which would turn a null name into an empty one and null
    // joints into zeros and so hide the mistake.
    if (!point_name || !work_frame || !tool_frame || !joint) return NQ_ERR_ARGUMENT;
    return Add_Global_Waypoint(sock, build(sock, point_name, work_frame, tool_frame, joint, pose));
}
int NQ_Service::Service_Update_Global_Waypoint(int sock, Waypoint waypoint) {
    return Update_Global_Waypoint(sock, waypoint);
}
int NQ_Service::Service_Update_Global_Waypoint(int sock, const char* point_name, const char* work_frame,
                                               const char* tool_frame, float* joint, Pose pose) {
    // The same checks as for adding, for the same reason: build cannot report a missing argument.
    if (!point_name || !work_frame || !tool_frame || !joint) return NQ_ERR_ARGUMENT;
    return Update_Global_Waypoint(sock, build(sock, point_name, work_frame, tool_frame, joint, pose));
}
int NQ_Service::Service_Delete_Global_Waypoint(int sock, const char* point_name) {
    return Delete_Global_Waypoint(sock, point_name);
}
int NQ_Service::Service_Get_Global_Point_List(int sock, WaypointsList* list) {
    return Get_Global_Point_List(sock, list);
}
int NQ_Service::Service_Get_Global_Point_List(int sock, int page_num, int page_size, char* vague_search,
                                              std::shared_ptr<WaypointsList>& list) {
    return with_record(list, [&](WaypointsList* l) {
        // The page and search fields are written into the caller's own record before the query, so
        // they change even if it fails. A null vague_search searches with empty text.
        nq::facade::fill_page_request(l, page_num, page_size, vague_search);
        return Get_Global_Point_List(sock, l);
    });
}
int NQ_Service::Service_Given_Global_Waypoint(int sock, const char* point_name, Waypoint* waypoint) {
    return Given_Global_Waypoint(sock, point_name, waypoint);
}
int NQ_Service::Service_Given_Global_Waypoint(int sock, const char* point_name, std::shared_ptr<Waypoint>& waypoint) {
    // An empty shared pointer is refused before the query is sent; point_name is passed on
    // unchecked.
    return with_record(waypoint, [&](Waypoint* w) { return Given_Global_Waypoint(sock, point_name, w); });
}
