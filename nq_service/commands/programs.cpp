// Online-program commands of the controller's program store: plan speed,
// pop-up answer, program list, run state, delete, update, default program.
#include <algorithm>
#include <cstring>
#include <string>

#include "commands/family.h"
#include "nq_parsers_struct.h"
#include "nq_programs.h"

using namespace nq::cmd;

namespace {

// integer() returns a reference to the temporary and Request cannot be copied, so the move takes
// over the JSON tree before the temporary dies. The other one-line requests below use std::move
// for the same reason.
Request plan_speed_request(int speed) { return std::move(Request("plan_speed").integer("speed", speed)); }

// The only request without "command": "state" names it.
Request popup_request(int content) {
    Request r = Request::empty();
    r.text("state", "popup").integer("content", content);
    return r;
}

// Page requests carry only the members the caller set; the search text is read
// no further than its field.
Request page_request(const ProgramTrajectoryData& d) {
    Request r("get_program_trajectory_list");
    // Zero or a negative number counts as not set: page_num 2 with page_size 0 and an empty search
    // sends only the command word and page_num.
    if (d.page_num > 0) r.integer("page_num", d.page_num);
    if (d.page_size > 0) r.integer("page_size", d.page_size);
    // strnlen stops one byte short of the field's size, so a field filled without a terminating
    // zero is still read within bounds.
    const std::string filter(d.vague_search, strnlen(d.vague_search, sizeof d.vague_search - 1));
    if (!filter.empty()) r.text("vague_search", filter.c_str());
    return r;
}

// The reply's page, its entry count kept within the list.
void copy_page(const ProgramTrajectoryData& in, ProgramTrajectoryData* out) {
    // The reply's page_size is taken as the number of entries in list: a negative one copies
    // nothing, one above the capacity copies only what fits. total_size is passed on unclamped and
    // may exceed the entries delivered.
    const int filled = std::clamp(in.page_size, 0, NQ_PROGRAM_LIST_CAPACITY);
    out->page_num = in.page_num;
    out->page_size = filled;
    out->total_size = in.total_size;
    std::memcpy(out->vague_search, in.vague_search, sizeof out->vague_search);
    out->vague_search[sizeof out->vague_search - 1] = '\0';
    // Entries from filled onward keep what the caller had there, so list is meaningful only up to
    // page_size.
    std::copy_n(in.list, filled, out->list);
}

// Loop entries beyond the reply's count keep the caller's values. True when
// the reply had more loops than the caller's record holds.
bool copy_run_state(const Slot_Program_Run_State& s, ProgramRunState* out) {
    out->run_state = s.run_state;
    out->id = s.id;
    out->edit_id = s.edit_id;
    out->plan_num = s.plan_num;
    // The bound is measured on loop_num and used for loop_cont too, so both arrays of
    // ProgramRunState must keep the same length. With a loop_count of room + 2, room pairs are
    // copied and the result is true.
    const int room = static_cast<int>(std::size(out->loop_num));
    const int n = std::clamp(s.loop_count, 0, room);
    std::copy_n(s.loop_num, n, out->loop_num);
    std::copy_n(s.loop_cont, n, out->loop_cont);
    out->step_mode = s.step_mode;
    out->plan_speed = s.plan_speed;
    return s.loop_count > room;
}

}  // namespace

int Set_Plan_Speed_Block(int sock, int speed) { return ack(sock, Set_Plan_Speed_Cmd, plan_speed_request(speed)); }
int Set_Plan_Speed_NonBlock(int sock, int speed) { return send_only(sock, plan_speed_request(speed)); }
int Set_Plan_Speed(int sock, int speed, bool block) {
    return either(
        sock, block, [&] { return Set_Plan_Speed_Block(sock, speed); },
        [&] { return Set_Plan_Speed_NonBlock(sock, speed); });
}

int Popup_Block(int sock, int content) { return ack(sock, Set_Popup_Cmd, popup_request(content)); }
int Popup_NonBlock(int sock, int content) { return send_only(sock, popup_request(content)); }
int Popup(int sock, int content, bool block) {
    return either(
        sock, block, [&] { return Popup_Block(sock, content); }, [&] { return Popup_NonBlock(sock, content); });
}

int Get_Program_Trajectory_List_Block(int sock, ProgramTrajectoryData* data) {
    if (Status st = need(data)) return st;
    // data is request and result at once: page_request reads it before copy_page overwrites
    // page_num, page_size and vague_search. A caller walking through pages must set them again,
    // since a reply with page_size 0 would make the next request on the same record leave
    // page_size out.
    return query(
        sock, Get_Program_Trajectory_List_Cmd, page_request(*data),
        [data](const ProgramTrajectoryData& page, const Conn&) { copy_page(page, data); }, Take::consume_clear);
}
int Get_Program_Trajectory_List(int sock, ProgramTrajectoryData* data) {
    return ask(
        sock, [&] { return Get_Program_Trajectory_List_Block(sock, data); }, data);
}

// More loops than state holds fill it and give 10, as a longer list than the
// reply record holds does.
int Get_Program_Run_State_Block(int sock, ProgramRunState* state) {
    if (Status st = need(state)) return st;
    bool cut = false;
    const Status st = query(
        sock, Get_Program_Run_State_Cmd, Request("get_program_run_state"),
        [state, &cut](const Slot_Program_Run_State& s, const Conn&) { cut = copy_run_state(s, state); },
        Take::consume_clear, out_time_plus(1000));
    // A failed query keeps its own status; only a successful one becomes 10. state is already
    // filled by then, which is why Set_Program_ID_Start_Block goes on using the run state when it
    // gets this code.
    return st == NQ_OK && cut ? Status(NQ_ERR_REPLY_LENGTH) : st;
}
int Get_Program_Run_State(int sock, ProgramRunState* state) {
    return ask(
        sock, [&] { return Get_Program_Run_State_Block(sock, state); }, state);
}

int Delete_Program_Trajectory_Block(int sock, int id) {
    return ack(sock, Delete_Program_Trajectory_Cmd, std::move(Request("delete_program_trajectory").integer("id", id)));
}
int Delete_Program_Trajectory(int sock, int id) {
    return ask(sock, [&] { return Delete_Program_Trajectory_Block(sock, id); });
}

int Update_Program_Trajectory_Block(int sock, int id, int plan_speed, const char* project_name) {
    Request r("update_program_trajectory");
    // A null project_name marks the request invalid, so printing it fails.
    r.text("project_name", project_name);
    // Speed 0 counts as not given and leaves the key out; a negative speed is sent unchanged.
    if (plan_speed != 0) r.integer("plan_speed", plan_speed);
    r.integer("id", id);
    return ack(sock, Update_Program_Trajectory_Cmd, std::move(r));
}
int Update_Program_Trajectory(int sock, int id, int plan_speed, const char* project_name) {
    return ask(
        sock, [&] { return Update_Program_Trajectory_Block(sock, id, plan_speed, project_name); }, project_name);
}

int Set_Default_run_program_Block(int sock, int id) {
    return ack(sock, Set_Default_Run_Program_Cmd, std::move(Request("set_default_run_program").integer("id", id)));
}
int Set_Default_Run_Program(int sock, int id) {
    return ask(sock, [&] { return Set_Default_run_program_Block(sock, id); });
}

int Get_Default_run_program_Block(int sock, int* id) {
    if (Status st = need(id)) return st;
    return whole_query(sock, Get_Default_Run_Program_Cmd, "get_default_run_program", id, Take::consume_clear);
}
int Get_Default_Run_Program(int sock, int* id) {
    return ask(
        sock, [&] { return Get_Default_run_program_Block(sock, id); }, id);
}
