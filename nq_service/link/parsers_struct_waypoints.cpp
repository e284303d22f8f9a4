// Global waypoint replies: one waypoint, or one page of them.
#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"

using nq::kParseBadLength;
using nq::kParseOk;
using nq::Status;
using nq::with_reply;
using nq::parse::Reader;

namespace {

// A reply that only acknowledges carries `key`: true 0, false 1, another kind 11.
const cJSON* acknowledgement(const cJSON* root, const char* key) { return nq::member(root, key); }

// Shared by the single reply, where the object is the root, and by the list, where it is one
// entry. Members are stored as they are read, so an entry that fails at "pose" already has its
// joints filled.
Status waypoint(const cJSON* object, int joints, Waypoint* out) {
    Reader r(object);
    r.text("point_name", out->point_name)
        .text("tool_frame", out->tool_frame)
        .text("work_frame", out->work_frame)
        .text("time", out->time);
    const cJSON* joint = r.get("joint");
    if (joint == nullptr) return r.status();
    // The joint array must match the connection's count exactly; seven values on a six-joint
    // connection give 10.
    if (!cJSON_IsArray(joint) || cJSON_GetArraySize(joint) != joints) return kParseBadLength;
    nq::store_elements(joint, joints, out->joint, nq::as_milli);
    const cJSON* pose = r.get("pose");
    if (pose == nullptr) return r.status();
    if (!cJSON_IsArray(pose) || cJSON_GetArraySize(pose) != 6) return kParseBadLength;
    nq::parse::store_pose(pose, &out->pose);
    return kParseOk;
}

}  // namespace

int Parser_Given_Global_Waypoint(int sock, char* line, Waypoint* out) {
    return with_reply(line, [&](const cJSON* root) {
        // The acknowledgement is tried before the joint count, so a reply that merely carries
        // "given_state" gets its own status even when the count is 0.
        if (const cJSON* state = acknowledgement(root, "given_state")) return nq::ack_status(state, nq::AckForm::B);
        const int joints = nq::joint_count_of(sock);
        if (joints == 0) return kParseBadLength;
        return waypoint(root, joints, out);
    });
}

int Parser_Get_Global_Waypoints_List(int sock, char* line, WaypointsList* out) {
    return with_reply(line, [&](const cJSON* root) {
        if (const cJSON* state = acknowledgement(root, "get_state")) return nq::ack_status(state, nq::AckForm::B);
        const int joints = nq::joint_count_of(sock);
        if (joints == 0) return kParseBadLength;
        Reader r(root);
        // The total comes from the controller, separately from the number of entries in this page.
        r.integer("total_size", &out->total_size);
        const cJSON* list = r.array("list");
        if (list == nullptr) return r.status();
        // Entry i goes to out->list[i]. The capacity passed here is what bounds i, so it must not
        // exceed the size of list.
        return nq::read_entries(list, NQ_WAYPOINT_LIST_CAPACITY,
                                [&](const cJSON* e, int i) { return waypoint(e, joints, &out->list[i]); });
    });
}
