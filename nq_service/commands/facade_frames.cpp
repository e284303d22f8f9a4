// The facade's frame overloads: frames through shared pointers and the frame
// name lists as one NAMES record.
#include <cstring>

#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

namespace {

// A frame-name list query into one NAMES record: all ten entries are copied,
// those from *count on zero.
template <class Q>
nq::Status names_into(std::shared_ptr<NAMES>& names, int* count, Q&& query) {
    if (!names || !count) return NQ_ERR_ARGUMENT;
    FRAME_NAME local[NQ_NAME_LIST_CAPACITY] = {};
    const int st = query(local);
    static_assert(sizeof local == sizeof names->names, "ten names of 12 bytes");
    std::memcpy(names->names, local, sizeof local);
    return nq::Status::reported(st);
}

}  // namespace

int NQ_Service::Service_Get_Current_Tool_Frame(int sock, std::shared_ptr<FRAME>& frame) {
    return with_record(frame, [&](FRAME* f) { return Get_Current_Tool_Frame(sock, f); });
}
int NQ_Service::Service_Get_Current_Work_Frame(int sock, std::shared_ptr<FRAME>& frame) {
    return with_record(frame, [&](FRAME* f) { return Get_Current_Work_Frame(sock, f); });
}
int NQ_Service::Service_Get_Given_Tool_Frame(int sock, const char* tool_name, std::shared_ptr<FRAME>& frame) {
    return with_record(frame, [&](FRAME* f) { return Get_Given_Tool_Frame(sock, tool_name, f); });
}
int NQ_Service::Service_Get_Given_Work_Frame(int sock, char* frame_name, std::shared_ptr<Pose>& pose) {
    return with_record(pose, [&](Pose* p) { return Get_Given_Work_Frame(sock, frame_name, p); });
}

int NQ_Service::Service_Get_All_Tool_Frame(int sock, std::shared_ptr<NAMES>& names, int* count) {
    return names_into(names, count, [&](FRAME_NAME* list) { return Get_All_Tool_Frame(sock, list, count); });
}
int NQ_Service::Service_Get_All_Work_Frame(int sock, std::shared_ptr<NAMES>& names, int* count) {
    return names_into(names, count, [&](FRAME_NAME* list) { return Get_All_Work_Frame(sock, list, count); });
}
