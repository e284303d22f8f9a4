// Gripper, extension-joint, real-time push and program replies.
#include <algorithm>

#include "link/parsers_struct_reader.h"
#include "nq_parsers_struct.h"

using nq::Kind;
using nq::kParseOk;
using nq::kParseWrongType;
using nq::Status;
using nq::with_reply;
using nq::parse::Reader;

// Fills caller-owned structs and out pointers from one JSON reply line per call. with_reply hands
// the root object to a lambda, whose Reader takes the members in a fixed order and does nothing
// more after its first failure, so that order decides which error is returned and which fields
// keep their earlier contents. Trajectory and loop arrays go through read_entries with a capacity.
// The run-state parser also depends on a value the caller brings in, its loop count.
int Parser_Get_Gripper_State(char* line, GripperState* out) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        int status = 0, enable = 0;
        if (r.integer("status", &status).ok()) out->status = status != 0;
        if (r.integer("enable", &enable).ok()) out->enable = enable != 0;
        r.integer("error", &out->error)
            .integer("mode", &out->mode)
            .integer("current_force", &out->current_force)
            .integer("temperature", &out->temperature)
            .integer("actpos", &out->actpos);
        return r.status();
    });
}

int Parser_Expand_Get_Config(char* line, ExpandConfig* out) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        // conversin_coe is optional: without it the field stays as it was and the limits are still
        // read.
        r.integer("rpm_max", &out->rpm_max)
            .integer("rpm_acc", &out->rpm_acc)
            .when_present("conversin_coe", [&](Reader& rr) { rr.integer("conversin_coe", &out->conversin_coe); })
            .integer("limit_min", &out->limit_min)
            .integer("limit_max", &out->limit_max);
        return r.status();
    });
}

int Parser_Get_Realtime_Push(char* line, Realtime_Push_Config* out) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        int enable = 0;
        r.integer("cycle", &out->cycle);
        // flag writes an int, so the value passes through a local. The ok() test keeps that local,
        // still 0 after a failure, from overwriting out->enable.
        if (r.flag("enable", &enable).ok()) out->enable = enable != 0;
        r.integer("port", &out->port);
        // -1 marks a reply without force_coordinate. With the ok() test the field stays unchanged
        // when cycle, enable or port has already failed.
        if (r.ok() && nq::member(root, "force_coordinate") == nullptr) out->force_coordinate = -1;
        r.when_present("force_coordinate", [&](Reader& rr) {
             rr.integer("force_coordinate", &out->force_coordinate);
         }).text("ip", out->ip);
        // nested returns a new Reader that starts with r's status, so an earlier failure such as a
        // missing ip skips these flags and is still the status returned.
        return r.nested("custom")
            .flag("expand_state", &out->expand_state)
            .flag("joint_speed", &out->joint_speed)
            .flag("lift_state", &out->lift_state)
            .flag("arm_current_status", &out->arm_current_status)
            .flag("hand", &out->hand)
            .flag("aloha_state", &out->aloha_state)
            .status();
    });
}

int Parser_Get_Program_Trajectory_List(char* line, ProgramTrajectoryData* out) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        r.integer("page_num", &out->page_num)
            .integer("page_size", &out->page_size)
            .integer("total_size", &out->total_size)
            .text("vague_search", out->vague_search);
        const cJSON* list = r.array("list");
        if (list == nullptr) return r.status();
        return nq::read_entries(list, NQ_PROGRAM_LIST_CAPACITY, [&](const cJSON* e, int i) {
            ProgramTrajectoryItem& item = out->list[i];
            // A missing or non-number id just leaves item.id as it was. A missing size or speed
            // fails the entry, and trajectory_name is then not copied.
            const cJSON* id = nq::member(e, "id");
            if (cJSON_IsNumber(id)) item.id = nq::int_value(id);
            Reader entry(e);
            if (const cJSON* size = entry.get("size")) item.size = nq::int_value(size);
            if (const cJSON* speed = entry.get("speed")) item.speed = nq::int_value(speed);
            return entry.text("trajectory_name", item.trajectory_name).status();
        });
    });
}

namespace {

// Stores one loop value, a number (else 11).
auto loop_value(int* out) {
    // The lambda holds its own copy of the pointer, so it stays usable after loop_value returns.
    // Its (value, index) parameters let read_entries and loop_values share it.
    return [out](const cJSON* value, int i) {
        if (!cJSON_IsNumber(value)) return kParseWrongType;
        out[i] = nq::int_value(value);
        return kParseOk;
    };
}

// Elements 0..count-1 of array, each a number (else 11; a missing one too).
Status loop_values(const cJSON* array, int count, int* out) {
    const auto store = loop_value(out);
    // Runs to count, not to the array's length: with count 3 and two numbers, both are stored,
    // then cJSON_GetArrayItem gives null and store rejects it.
    for (int i = 0; i < count; ++i)
        if (Status status = store(cJSON_GetArrayItem(array, i), i)) return status;
    return kParseOk;
}

}  // namespace

// *loop_count is input as well as output: when the reply has no loop_num, its incoming value sets
// how many loop_cont elements are required, so the caller must initialise it.
int Parser_Get_Program_Run_State(char* line, int* run_state, int* id, int* plan_num, int* loop_num, int* loop_cont,
                                 int* loop_count, int* plan_speed, int* step_mode, int* edit_id) {
    return with_reply(line, [&](const cJSON* root) {
        Reader r(root);
        if (Status status = r.integer("run_state", run_state).status()) return status;
        // State 0 needs only edit_id. The -1 marks are set after that read succeeds, and they
        // cover just element 0 of each loop array; *loop_count is not touched.
        if (*run_state == 0) {
            if (Status status = r.integer("edit_id", edit_id).status()) return status;
            *id = *plan_num = *plan_speed = *step_mode = -1;
            loop_num[0] = loop_cont[0] = -1;
            return kParseOk;
        }
        r.integer("plan_speed", plan_speed)
            .integer("step_mode", step_mode)
            .integer("id", id)
            .integer("plan_num", plan_num);
        if (!r.ok()) return r.status();
        // More loops than the arrays hold fill them and give 10 once "loop_cont" is read too.
        Status cut = kParseOk;
        if (nq::member(root, "loop_num") != nullptr) {
            const cJSON* loops = r.array("loop_num");
            if (loops == nullptr) return r.status();
            *loop_count = nq::stored_count(loops, NQ_PROGRAM_LOOP_CAPACITY);
            // A list that is too long is not returned at once: its status waits in cut, so
            // loop_cont is still read and an error there takes precedence.
            cut = nq::read_entries(loops, NQ_PROGRAM_LOOP_CAPACITY, loop_value(loop_num));
            if (cut != kParseOk && cut != nq::kParseBadLength) return cut;
        }
        // Called directly because the codes differ from Reader::array: an absent loop_cont gives
        // kParseBadKind, one of another kind kParseWrongType.
        const nq::Lookup counts = nq::require(root, "loop_cont", Kind::Array, kParseWrongType, nq::kParseBadKind);
        if (counts.status != kParseOk) return counts.status;
        // The count may be left from an earlier reply: never read or write past the arrays.
        const int wanted = *loop_count < 0 ? 0 : std::min(*loop_count, NQ_PROGRAM_LOOP_CAPACITY);
        // Elements beyond wanted are ignored; a loop_cont shorter than wanted fails.
        if (Status status = loop_values(counts.item, wanted, loop_cont)) return status;
        return cut;
    });
}
