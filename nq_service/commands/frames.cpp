// Tool and work frames. Switching or deleting a frame loads the controller's
// now-current frame into the connection's kinematics; nothing else here
// touches them.
#include <algorithm>
#include <cstring>

#include "commands/family.h"
#include "link/arm_facts.h"
#include "nq_commands.h"
#include "nq_parsers_struct.h"

using namespace nq::cmd;

namespace {

// Names from the controller: at most 10 characters, always terminated.
constexpr std::size_t kNameChars = 10;

// out needs room for 11 bytes. A name of 12 characters is cut to its first 10, and in is not read
// beyond those 10. Bytes of out after the terminator keep their old content.
void copy_name(char* out, const char* in) {
    const std::size_t n = strnlen(in, kNameChars);
    std::memcpy(out, in, n);
    out[n] = '\0';
}

void copy_frame(FRAME* out, const FRAME& in) {
    // copy_name leaves what follows its terminator alone, so the field is cleared first to remove
    // the tail of a longer earlier name.
    std::memset(out->frame_name, 0, sizeof(out->frame_name));
    copy_name(out->frame_name, in.frame_name);
    out->pose = in.pose;
    out->payload = in.payload;
    out->x = in.x;
    out->y = in.y;
    out->z = in.z;
}

void copy_names(FRAME_NAME* names, int* count, const Slot_Frame_Names& in) {
    // The count comes from the reply and drives the loop, so it is held between 0 and the list's
    // capacity. The caller's array must have room for NQ_NAME_LIST_CAPACITY names; places from n
    // on are not touched.
    const int n = std::clamp(in.count, 0, NQ_NAME_LIST_CAPACITY);
    *count = n;
    for (int i = 0; i < n; ++i) {
        std::memset(names[i].name, 0, sizeof(names[i].name));
        copy_name(names[i].name, in.names[i].name);
    }
}

// Tool frame members: "payload" in grams unrounded, centre in micrometres.
Request& tool_members(Request& r, float payload, float x, float y, float z) {
    const float centre[3] = {x, y, z};
    // A payload of 0.5 goes out as 500, and a centre coordinate of 0.25 as 250000. Callers
    // therefore give kilograms and metres here, unlike the payload command.
    return r.unrounded("payload", payload * 1000.0f).scaled_array("position", centre, 3, 1000000.0f);
}

// text returns a reference to the temporary Request, so std::move lets the return value take over
// its content before the temporary ends with this statement. The other one-line builders do the
// same.
Request named(const char* word, const char* key, const char* name) { return std::move(Request(word).text(key, name)); }

// Serves both setting and updating a tool frame; only the request word differs, so a change to the
// members affects both commands.
Request manual_tool(const char* word, const char* name, const Pose& pose, float payload, float x, float y, float z) {
    Request r(word);
    r.text("tool_name", name).pose("tool_pose", pose);
    tool_members(r, payload, x, y, z);
    return r;
}

// Carries the tool's name, payload and centre but no pose, unlike manual_tool.
Request generated_tool(const char* name, float payload, float x, float y, float z) {
    Request r("generate_auto_tool_frame");
    r.text("tool_name", name);
    tool_members(r, payload, x, y, z);
    return r;
}

Request payload_request(int payload, float x, float y, float z) {
    const float centre[3] = {x, y, z};
    // The payload is sent as given and the centre times 1000, so 12.5 mm becomes 12500. That is
    // the same micrometre unit that tool_members reaches from metres with its factor of 1000000.
    return std::move(Request("set_payload").integer("payload", payload).scaled_array("position", centre, 3, 1000.0f));
}

// The work-frame counterpart of manual_tool, shared by setting and updating; a work frame has no
// payload or centre.
Request manual_work(const char* word, const char* name, const Pose& pose) {
    return std::move(Request(word).text("frame_name", name).pose("frame_pose", pose));
}

// A switch or deletion: request word, name key and acknowledgement slot.
struct Named {
    const char* word;
    const char* key;
    // A reference, so each constant below is tied to the command's own array of slots, with one
    // slot per connection, and not to a copy that no answer would reach.
    Reply_Slot (&slots)[NQ_MAX_CONNECTIONS];
};

// In each row the word, key and slot belong together: a wrong slot would leave named_block waiting
// where the answer does not arrive. Tool rows use the key "tool_name", work rows "frame_name".
const Named kChangeTool{"set_change_tool_frame", "tool_name", Change_Tool_Frame_Cmd};
const Named kDeleteTool{"set_delete_tool_frame", "tool_name", Delete_Tool_Frame_Cmd};
const Named kChangeWork{"set_change_work_frame", "frame_name", Change_Work_Frame_Cmd};
const Named kDeleteWork{"set_delete_work_frame", "frame_name", Delete_Work_Frame_Cmd};

// Waits for the acknowledgement only; loading the frame into the kinematics is left to switched.
Status named_block(const Named& n, int sock, const char* name) {
    return ack(sock, n.slots, named(n.word, n.key, name));
}
Status named_send(const Named& n, int sock, const char* name) { return send_only(sock, named(n.word, n.key, name)); }

// After a switch or deletion the controller's current frame is read back and
// loaded into the connection's kinematics.
template <int (*Read)(int, FRAME*), void (*Load)(int, const FRAME&)>
Status reload(int sock, Status st) {
    // A refused or failed command leaves the kinematics as they were, and its status goes to the
    // caller unchanged.
    if (st != NQ_OK) return st;
    FRAME f{};
    // An error here comes from reading the frame back, not from the switch or deletion, which has
    // already been sent. The kinematics then keep the frame they had, which may differ from the
    // controller's.
    if (int q = Read(sock, &f)) return Status::reported(q);
    // Load works on the connection's index and not on its socket, hence the conversion.
    Load(Get_Socket_Idx(sock), f);
    return NQ_OK;
}
// Read and Load must be of the same kind. Pairing a tool query with set_work would still compile,
// since both kinds of frame are a FRAME.
constexpr auto reload_tool = reload<Get_Current_Tool_Frame, nq::arm::set_tool>;
constexpr auto reload_work = reload<Get_Current_Work_Frame, nq::arm::set_work>;

Status switched(const Named& n, int sock, const char* name, bool block, Status (*load_back)(int, Status)) {
    // either runs first, as an argument, and load_back then gets its status; a null name thus
    // fails in either and no frame is read back. With block false the command itself does not
    // wait, but reading the frame back still does.
    return load_back(sock, either(
                               sock, block, [&] { return named_block(n, sock, name); },
                               [&] { return named_send(n, sock, name); }, {}, need(name)));
}

}  // namespace

// Tool frames.
int Auto_Set_Tool_Frame_Block(int sock, unsigned char point_num) {
    // Sends only the point's number. The name, payload and centre follow with
    // Generate_Auto_Tool_Frame.
    return ack(sock, Auto_Set_Tool_Frame_Cmd,
               std::move(Request("set_auto_tool_frame").integer("point_num", point_num)));
}
int Auto_Set_Tool_Frame_NonBlock(int sock, unsigned char point_num) {
    return send_only(sock, std::move(Request("set_auto_tool_frame").integer("point_num", point_num)));
}
int Auto_Set_Tool_Frame(int sock, unsigned char point_num, bool block) {
    return either(
        sock, block, [&] { return Auto_Set_Tool_Frame_Block(sock, point_num); },
        [&] { return Auto_Set_Tool_Frame_NonBlock(sock, point_num); });
}

int Generate_Auto_Tool_Frame_Block(int sock, const char* tool_name, float payload, float x, float y, float z) {
    // Waits on the same slot as Auto_Set_Tool_Frame_Block, so on one connection the
    // acknowledgement of the last point must be in before this is sent.
    return ack(sock, Auto_Set_Tool_Frame_Cmd, generated_tool(tool_name, payload, x, y, z));
}
int Generate_Auto_Tool_Frame_NonBlock(int sock, const char* tool_name, float payload, float x, float y, float z) {
    return send_only(sock, generated_tool(tool_name, payload, x, y, z));
}
int Generate_Auto_Tool_Frame(int sock, const char* tool_name, float payload, float x, float y, float z, bool block) {
    // need(tool_name) is worked out before either runs and carries the null check. The empty
    // braces before it keep the default guards.
    return either(
        sock, block, [&] { return Generate_Auto_Tool_Frame_Block(sock, tool_name, payload, x, y, z); },
        [&] { return Generate_Auto_Tool_Frame_NonBlock(sock, tool_name, payload, x, y, z); }, {}, need(tool_name));
}

int Manual_Set_Tool_Frame_Block(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                float z) {
    // The answer has its own slot, separate from that of the automatic method, although both
    // create a tool frame.
    return ack(sock, Manual_Set_Tool_Frame_Cmd,
               manual_tool("set_manual_tool_frame", tool_name, tool_pose, payload, x, y, z));
}
int Manual_Set_Tool_Frame_NonBlock(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y,
                                   float z) {
    return send_only(sock, manual_tool("set_manual_tool_frame", tool_name, tool_pose, payload, x, y, z));
}
int Manual_Set_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y, float z,
                          bool block) {
    // The lambdas capture by reference, which holds because either runs one of them before this
    // function returns.
    return either(
        sock, block, [&] { return Manual_Set_Tool_Frame_Block(sock, tool_name, tool_pose, payload, x, y, z); },
        [&] { return Manual_Set_Tool_Frame_NonBlock(sock, tool_name, tool_pose, payload, x, y, z); }, {},
        need(tool_name));
}

int Update_Tool_Frame_Block(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y, float z) {
    // The same members as a manual set, but with its own word and slot, so its answer is not mixed
    // up with that of Manual_Set_Tool_Frame.
    return ack(sock, Update_Tool_Frame_Cmd, manual_tool("update_tool_frame", tool_name, tool_pose, payload, x, y, z));
}
int Update_Tool_Frame(int sock, const char* tool_name, Pose tool_pose, float payload, float x, float y, float z) {
    // There is no sending-only form of an update, so ask is used and the call always waits for the
    // answer.
    return ask(
        sock, [&] { return Update_Tool_Frame_Block(sock, tool_name, tool_pose, payload, x, y, z); }, tool_name);
}

// Called directly, this and the _NonBlock form leave the connection's kinematics on the old frame.
// Change_Tool_Frame also reads the new frame back and loads it.
int Change_Tool_Frame_Block(int sock, const char* tool_name) { return named_block(kChangeTool, sock, tool_name); }
int Change_Tool_Frame_NonBlock(int sock, const char* tool_name) { return named_send(kChangeTool, sock, tool_name); }
int Change_Tool_Frame(int sock, const char* tool_name, bool block) {
    return switched(kChangeTool, sock, tool_name, block, reload_tool);
}

int Delete_Tool_Frame_Block(int sock, const char* tool_name) { return named_block(kDeleteTool, sock, tool_name); }
int Delete_Tool_Frame_NonBlock(int sock, const char* tool_name) { return named_send(kDeleteTool, sock, tool_name); }
int Delete_Tool_Frame(int sock, const char* tool_name, bool block) {
    // The frame is read back after a deletion too, because the controller's current frame may then
    // be another one.
    return switched(kDeleteTool, sock, tool_name, block, reload_tool);
}

// Payload in grams and centre in millimetres: the same wire fields as the frames.
int Set_Payload_Block(int sock, int payload, float x, float y, float z) {
    // payload is a whole number of grams, whereas the tool-frame commands take theirs as a float
    // in kilograms.
    return ack(sock, Set_Payload_Cmd, payload_request(payload, x, y, z));
}
int Set_Payload_NonBlock(int sock, int payload, float x, float y, float z) {
    return send_only(sock, payload_request(payload, x, y, z));
}
// Sends the bare word without members and has its own slot, so its answer is kept apart from that
// of Set_Payload_Block.
int Set_None_Payload_Block(int sock) { return ack(sock, Set_None_Payload_Cmd, Request("set_none_payload")); }
int Set_None_Payload_NonBlock(int sock) { return send_only(sock, Request("set_none_payload")); }

// Work frames.
int Auto_Set_Work_Frame_Block(int sock, const char* frame_name, unsigned char point_num) {
    // Here the frame's name goes with every point, where the tool version sends the number alone
    // and gives the name at the end.
    return ack(
        sock, Auto_Set_Work_Frame_Cmd,
        std::move(Request("set_auto_work_frame").text("frame_name", frame_name).integer("point_num", point_num)));
}
int Auto_Set_Work_Frame_NonBlock(int sock, const char* frame_name, unsigned char point_num) {
    return send_only(
        sock, std::move(Request("set_auto_work_frame").text("frame_name", frame_name).integer("point_num", point_num)));
}
int Auto_Set_Work_Frame(int sock, const char* frame_name, unsigned char point_num, bool block) {
    // frame_name is checked through either's pointer status, so a null one is refused in the
    // blocking and the non-blocking form alike.
    return either(
        sock, block, [&] { return Auto_Set_Work_Frame_Block(sock, frame_name, point_num); },
        [&] { return Auto_Set_Work_Frame_NonBlock(sock, frame_name, point_num); }, {}, need(frame_name));
}

int Manual_Set_Work_Frame_Block(int sock, const char* frame_name, Pose frame_pose) {
    // The builder is shared with Update_Work_Frame_Block; the word and the slot tell the two
    // commands apart.
    return ack(sock, Manual_Set_Work_Frame_Cmd, manual_work("set_manual_work_frame", frame_name, frame_pose));
}
int Manual_Set_Work_Frame_NonBlock(int sock, const char* frame_name, Pose frame_pose) {
    return send_only(sock, manual_work("set_manual_work_frame", frame_name, frame_pose));
}
int Manual_Set_Work_Frame(int sock, const char* frame_name, Pose frame_pose, bool block) {
    return either(
        sock, block, [&] { return Manual_Set_Work_Frame_Block(sock, frame_name, frame_pose); },
        [&] { return Manual_Set_Work_Frame_NonBlock(sock, frame_name, frame_pose); }, {}, need(frame_name));
}

int Update_Work_Frame_Block(int sock, const char* frame_name, Pose frame_pose) {
    return ack(sock, Update_Work_Frame_Cmd, manual_work("update_work_frame", frame_name, frame_pose));
}
int Update_Work_Frame(int sock, const char* frame_name, Pose frame_pose) {
    // Like the tool update, this always waits; frame_name is listed after the lambda to have it
    // checked for null.
    return ask(
        sock, [&] { return Update_Work_Frame_Block(sock, frame_name, frame_pose); }, frame_name);
}

// As with the tool frames, the _Block and _NonBlock forms do not touch the kinematics; only
// Change_Work_Frame loads the new frame.
int Change_Work_Frame_Block(int sock, const char* frame_name) { return named_block(kChangeWork, sock, frame_name); }
int Change_Work_Frame_NonBlock(int sock, const char* frame_name) { return named_send(kChangeWork, sock, frame_name); }
int Change_Work_Frame(int sock, const char* frame_name, bool block) {
    return switched(kChangeWork, sock, frame_name, block, reload_work);
}

int Delete_Work_Frame_Block(int sock, const char* frame_name) { return named_block(kDeleteWork, sock, frame_name); }
int Delete_Work_Frame_NonBlock(int sock, const char* frame_name) { return named_send(kDeleteWork, sock, frame_name); }
int Delete_Work_Frame(int sock, const char* frame_name, bool block) {
    // The row and the loader must both be the work ones: with reload_tool the deletion would
    // succeed but the work frame in the kinematics would stay out of date.
    return switched(kDeleteWork, sock, frame_name, block, reload_work);
}

// Queries: each leaves its record empty for the next one.
int Get_Current_Tool_Frame_Block(int sock, FRAME* frame) {
    // frame is passed a second time at the end so that query_into can refuse a null one before
    // sending.
    return query_into(
        sock, Current_Tool_Cmd, Request("get_current_tool_frame"),
        [&](const FRAME& f, const Conn&) { copy_frame(frame, f); }, Take::consume_clear, frame);
}
int Get_Current_Tool_Frame(int sock, FRAME* frame) {
    const Status st = ask(
        sock, [&] { return Get_Current_Tool_Frame_Block(sock, frame); }, frame);
    // Runs only after a successful read, and the _Block form skips it. Change_Tool_Frame and
    // Delete_Tool_Frame pass through here as well, because reload reads the frame with this
    // function.
    if (st == NQ_OK) nq::arm::reload_cache(nq::arm::Frame::tool);
    return st;
}

int Get_Given_Tool_Frame_Block(int sock, const char* tool_name, FRAME* frame) {
    // tool_name is only read; it stands among the output pointers so that it gets the same null
    // check as frame.
    return query_into(
        sock, Given_Tool_Cmd, named("get_tool_frame", "tool_name", tool_name),
        [&](const FRAME& f, const Conn&) { copy_frame(frame, f); }, Take::consume_clear, tool_name, frame);
}
int Get_Given_Tool_Frame(int sock, const char* tool_name, FRAME* frame) {
    return ask(
        sock, [&] { return Get_Given_Tool_Frame_Block(sock, tool_name, frame); }, tool_name, frame);
}

int Get_All_Tool_Frame_Block(int sock, FRAME_NAME* names, int* count) {
    // names must have room for NQ_NAME_LIST_CAPACITY entries, as copy_names fills up to that many.
    // *count receives the limited number, not the raw one from the reply.
    return query_into(
        sock, Get_All_Tool_Frame_Cmd, Request("get_total_tool_frame"),
        [&](const Slot_Frame_Names& n, const Conn&) { copy_names(names, count, n); }, Take::consume_clear, names,
        count);
}
int Get_All_Tool_Frame(int sock, FRAME_NAME* names, int* count) {
    return ask(
        sock, [&] { return Get_All_Tool_Frame_Block(sock, names, count); }, names, count);
}

int Get_Current_Work_Frame_Block(int sock, FRAME* frame) {
    // The same steps as for the tool frame, but with the work frame's word and slot, so the two
    // current frames can be read independently.
    return query_into(
        sock, Current_Work_Cmd, Request("get_current_work_frame"),
        [&](const FRAME& f, const Conn&) { copy_frame(frame, f); }, Take::consume_clear, frame);
}
int Get_Current_Work_Frame(int sock, FRAME* frame) {
    const Status st = ask(
        sock, [&] { return Get_Current_Work_Frame_Block(sock, frame); }, frame);
    // Names the work frame, so a successful read here does not ask for the tool side to be
    // reloaded. reload_work passes through here before it loads the frame.
    if (st == NQ_OK) nq::arm::reload_cache(nq::arm::Frame::work);
    return st;
}

// frame_name must hold 11 bytes: it is rewritten with the name the reply carries.
int Get_Given_Work_Frame_Block(int sock, char* frame_name, Pose* pose) {
    // frame_name is both input and output: it is read while the request is built, and overwritten
    // only once the reply is handled. A string literal or a buffer sized to a shorter name will
    // not do.
    return query_into(
        sock, Given_Work_Frame_Cmd, named("get_work_frame", "frame_name", frame_name),
        [&](const Slot_Named_Pose& p, const Conn&) {
            // Writes up to 10 characters and a terminator, and does not clear the rest of the
            // caller's buffer.
            copy_name(frame_name, p.frame_name);
            *pose = p.pose;
        },
        Take::consume_clear, frame_name, pose);
}
int Get_Given_Work_Frame(int sock, char* frame_name, Pose* pose) {
    return ask(
        sock, [&] { return Get_Given_Work_Frame_Block(sock, frame_name, pose); }, frame_name, pose);
}

int Get_All_Work_Frame_Blcok(int sock, FRAME_NAME* names, int* count) {
    // Fills names and *count in the same way as the tool list, with the same need for
    // NQ_NAME_LIST_CAPACITY places.
    return query_into(
        sock, Get_All_Work_Frame_Cmd, Request("get_total_work_frame"),
        [&](const Slot_Frame_Names& n, const Conn&) { copy_names(names, count, n); }, Take::consume_clear, names,
        count);
}
int Get_All_Work_Frame(int sock, FRAME_NAME* names, int* count) {
    // Both pointers are checked before the query runs, so after a null argument the other output
    // is left unchanged.
    return ask(
        sock, [&] { return Get_All_Work_Frame_Blcok(sock, names, count); }, names, count);
}
