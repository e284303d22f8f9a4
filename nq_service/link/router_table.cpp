// The routing table, one row per routed reply kind of nq_reply_kinds.def, and the
// adapters that call each parser with pointers into its slot's payload record.
#include <array>
#include <iterator>
#include <type_traits>

#include "link/router.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"

namespace nq::route {
namespace {

using slot::array_of;
using slot::Mark;

// Calls a parser with the line and pointers into the payload record, in the
// order of its parameters; sock goes to parsers that need the joint count.
int call(int (*parse)(char*), int, char* line, void*) { return parse(line); }
// The parser's parameter list picks the overload and deduces T. The cast from void* is unchecked,
// so the slot named in a row must hold exactly the record its parser writes.
template <class T>
int call(int (*parse)(char*, T*), int, char* line, void* payload) {
    return parse(line, static_cast<T*>(payload));
}
// For parsers that take their output before the line.
template <class T>
int call(int (*parse)(T*, char*), int, char* line, void* payload) {
    return parse(static_cast<T*>(payload), line);
}
template <class T>
int call(int (*parse)(int, char*, T*), int sock, char* line, void* payload) {
    return parse(sock, line, static_cast<T*>(payload));
}

// The routing entry of a parser; the adapters below are used as they are.
template <auto P>
constexpr route::Parse parse_with() {
    // The adapters below already have the Parse signature and go into the table unchanged. Any
    // other parser is wrapped in a lambda that captures nothing, since P is a template argument,
    // and so converts to a plain function pointer. A parser whose parameters fit no call()
    // overload does not compile.
    if constexpr (std::is_same_v<decltype(P), route::Parse>) {
        return P;
    } else {
        return [](int sock, char* line, void* payload) { return call(P, sock, line, payload); };
    }
}

// Parsers with several outputs: each writes the fields of its payload record.
template <class S>
S* as(void* payload) {
    // Unchecked as well: an adapter and the slot in its row must agree on S. deliver() supplies a
    // buffer aligned for any ordinary record.
    return static_cast<S*>(payload);
}

// Needs an adapter because its output stands between sock and line, an order no call() overload
// accepts.
int joint_versions(int sock, char* line, void* p) { return Parser_Get_Joint_Software_Version(sock, as<int>(p), line); }
int joint_err_flag(int sock, char* line, void* p) {
    auto* s = as<Slot_Joint_Err_Flag>(p);
    return Parser_Get_Joint_Err_Flag(sock, line, s->err_flag, s->brake_state);
}
int dh_data(int, char* line, void* p) {
    // The parser wants five separate outputs, which are consecutive elements of the record's one
    // array.
    float* d = as<Slot_DH_Data>(p)->d;
    return Parser_Get_DH_Data(line, &d[0], &d[1], &d[2], &d[3], &d[4]);
}
int given_work_frame(int, char* line, void* p) {
    auto* s = as<Slot_Named_Pose>(p);
    return Parser_Get_Given_Work_Frame(line, s->frame_name, &s->pose);
}
int tool_frame_names(int, char* line, void* p) {
    auto* s = as<Slot_Frame_Names>(p);
    return Parser_Get_All_Tool_Frame(line, s->names, &s->count);
}
// Uses the same record type as tool_frame_names; only the parser differs.
int work_frame_names(int, char* line, void* p) {
    auto* s = as<Slot_Frame_Names>(p);
    return Parser_Get_All_Work_Frame(line, s->names, &s->count);
}
int fence_names(int, char* line, void* p) {
    auto* s = as<Slot_Fence_Names>(p);
    return Parser_Get_Electronic_Fence_List_Names(line, s->names, &s->count);
}
// One of the adapters that pass sock on, because the joint count of that connection decides how
// the line is read.
int arm_state(int sock, char* line, void* p) {
    auto* s = as<Slot_Arm_State>(p);
    return Parser_Arm_State(sock, line, s->joint, &s->pose, s->err, &s->err_count);
}
int plan_feedback(int, char* line, void* p) {
    auto* s = as<Slot_Plan_Feedback>(p);
    return Parser_Plan_Feedback(line, &s->device, &s->trajectory_connect);
}
int current_trajectory(int sock, char* line, void* p) {
    auto* s = as<Slot_Current_Trajectory>(p);
    return Parser_Get_Current_Trajectory(sock, line, &s->mode, s->values);
}
int controller_state(int, char* line, void* p) {
    auto* s = as<Slot_Controller_State>(p);
    return Parser_Controller_State(line, &s->voltage, &s->current, &s->temperature, &s->err_flag);
}
// Here the outputs come first and the line last. The parsers differ in this, so check the order
// against the declaration when adding an adapter.
int software_version(int, char* line, void* p) {
    auto* s = as<Slot_Software_Version>(p);
    return Parser_Get_Arm_Software_Version(s->plan, s->ctrl, s->kernel1, s->kernel2, s->product, line);
}
int system_runtime(int, char* line, void* p) {
    auto* s = as<Slot_System_Runtime>(p);
    return Parser_Get_System_Runtime(s->state, &s->day, &s->hour, &s->min, &s->sec, line);
}
int joint_odom(int, char* line, void* p) {
    auto* s = as<Slot_Joint_Odom>(p);
    return Parser_Get_Joint_Odom(s->state, s->odom, line);
}
int io_input(int, char* line, void* p) {
    auto* s = as<Slot_IO_Values>(p);
    return Parser_IO_Input(line, s->digital, s->analog);
}
int io_output(int, char* line, void* p) {
    auto* s = as<Slot_IO_Values>(p);
    return Parser_IO_Output(line, s->digital, s->analog);
}
// The parser hands a real-time speed's mode back in place of the channel's
// mode 14; the slot keeps both: the channel's mode in io_mode, the speed's mode
// in spare.
int io_state(int, char* line, void* p) {
    // The line is parsed twice, because the first parser can replace the channel's mode with the
    // speed's. Example: if the channel's mode is 14 and the first parser hands back 2, the slot
    // ends with io_mode 14 and spare 2. For any other channel mode, io_mode takes the first
    // parser's mode and spare stays as that parser left it.
    auto* s = as<Slot_IO_State>(p);
    // A local copy, so that s->io_mode still holds the slot's earlier mode when channel_mode is
    // set from it below.
    uint8_t mode = s->io_mode;
    const int status = Parser_Get_IO_State(line, &s->io_state, &mode, &s->speed, &s->spare);
    int channel_mode = s->io_mode;
    int unused = 0;
    // Called only for the channel's mode: its second output and its status are dropped, and the
    // first parser's status stands for the reply.
    Parser_Get_IO_State_NC_E(line, &channel_mode, &unused);
    constexpr uint8_t kRealtimeSpeedMode = 14;
    if (static_cast<uint8_t>(channel_mode) == kRealtimeSpeedMode) {
        // spare must take the speed's mode before mode is overwritten with 14 on the next line.
        s->spare = mode;
        mode = kRealtimeSpeedMode;
    }
    s->io_mode = mode;
    return status;
}
int io_mode_state_nc(int, char* line, void* p) {
    auto* s = as<Slot_IO_Mode_State>(p);
    return Parser_Get_IO_State_NC_E(line, &s->io_mode, &s->io_state);
}
int tool_io_state(int, char* line, void* p) {
    auto* s = as<Slot_Tool_IO_State>(p);
    return Parser_Get_Tool_IO_State(s->modes, s->states, line);
}
int force_data(int, char* line, void* p) {
    auto* s = as<Slot_Force_Data>(p);
    return Parser_Get_Force_Data(line, s->force_data, s->zero_force_data, s->work_zero_force_data,
                                 s->tool_zero_force_data);
}
int fz(int, char* line, void* p) {
    auto* s = as<Slot_Fz>(p);
    return Parser_Get_Fz(line, &s->Fz, &s->zero_Fz, &s->work_zero_Fz, &s->tool_zero_Fz);
}
int lift_state(int, char* line, void* p) {
    auto* s = as<Slot_Lift_State>(p);
    return Parser_Get_Lift_Speed(&s->height, &s->current, &s->err_flag, &s->mode, line);
}
int install_pose(int, char* line, void* p) {
    auto* s = as<Slot_Install_Pose>(p);
    return Parser_Get_Install_Pose(line, &s->x, &s->y, &s->z);
}
int drag_threshold(int, char* line, void* p) {
    auto* s = as<Slot_Drag_Threshold>(p);
    return Parser_Get_Force_Drag_Threshold(line, &s->force, &s->torque);
}
int high_ethernet(int, char* line, void* p) {
    auto* s = as<Slot_High_Ethernet>(p);
    return Parser_Get_High_Ethernet(s->ip, s->mask, s->gateway, s->mac, line);
}
int wired_net(int, char* line, void* p) {
    auto* s = as<Slot_Wired_Net>(p);
    return Parser_Get_Wired_Net(s->ip, s->mask, s->mac, line);
}
int register_values(int, char* line, void* p) {
    auto* s = as<Slot_Register_Values>(p);
    return Parser_Read_Multiple_Holding_Registers(s->values, &s->count, line);
}
int coil_values(int, char* line, void* p) {
    auto* s = as<Slot_Coil_Values>(p);
    return Parser_Get_Read_Multiple_Coils(line, s->values, &s->count);
}
int expand_state(int, char* line, void* p) {
    auto* s = as<Slot_Expand_State>(p);
    return Parser_Expand_Get_State(line, &s->pos, &s->err_flag, &s->current, &s->mode);
}
int controller_rs485(int, char* line, void* p) {
    auto* s = as<Slot_RS485_Mode>(p);
    return Parser_Get_Controller_RS485_Mode(line, &s->mode, &s->baudrate, &s->modbus_timeout);
}
// Shares its record type with controller_rs485, though each reply has its own parser.
int tool_rs485(int, char* line, void* p) {
    auto* s = as<Slot_RS485_Mode>(p);
    return Parser_Get_Tool_RS485_Mode(line, &s->mode, &s->baudrate, &s->modbus_timeout);
}
int program_run_state(int, char* line, void* p) {
    auto* s = as<Slot_Program_Run_State>(p);
    return Parser_Get_Program_Run_State(line, &s->run_state, &s->id, &s->plan_num, s->loop_num, s->loop_cont,
                                        &s->loop_count, &s->plan_speed, &s->step_mode, &s->edit_id);
}
int fence_enable(int, char* line, void* p) {
    auto* s = as<Slot_Fence_Enable>(p);
    return Parser_Get_Electronic_Fence_Enable(line, &s->enable_state, &s->in_out_side, &s->effective_region);
}
int fence_list(int, char* line, void* p) {
    auto* s = as<Slot_Fence_List>(p);
    return Parser_Get_Electronic_Fence_List_Info(line, s->list, &s->count);
}

// Each NQ_REPLY entry of the included list becomes one Row. The word is dropped here, as is the
// payload argument of NQ_VALUE_SLOT, so the three slot macros expand alike. NQ_NO_SLOT leaves a
// Target with a null parse, which handle_Recv_Json tests before it delivers to a second slot.
constexpr Row rows[] = {
#define NQ_REPLY(word, code, first, second, effect) {code, first, second, Effect::effect},
#define NQ_ACK_SLOT(slot, parser, mark) \
    { array_of(slot), parse_with<parser>(), Mark::mark }
#define NQ_VALUE_SLOT(slot, payload, parse, mark) \
    { array_of(slot), parse_with<parse>(), Mark::mark }
#define NQ_SHARED_SLOT(slot, parser, mark) \
    { array_of(slot), parse_with<parser>(), Mark::mark }
#define NQ_NO_SLOT \
    {}
#include "nq_reply_kinds.def"
};

// One past the highest code allowed, and also the size of the index in find(): codes run from 1 to
// 299. A row with a higher code needs this raised.
constexpr int max_code = 300;

// find() keeps one row per code: a second row of a code would be ignored.
constexpr bool codes_unique_and_in_range() {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // 0 is kept out because handle_Recv_Json treats it as no code at all, and find() returns
        // null for it.
        if (rows[i].code <= 0 || rows[i].code >= max_code) return false;
        // Comparing each row only with those before it covers every pair once.
        for (std::size_t j = 0; j < i; ++j)
            if (rows[j].code == rows[i].code) return false;
    }
    return true;
}
// Checked at compile time, and find() relies on it: it writes index[row.code] with no bounds check
// of its own.
static_assert(codes_unique_and_in_range(), "a reply code is routed twice or lies outside 1..max_code-1");

}  // namespace

const Row* find(int code) {
    // Built once, on the first call, and that initialization is thread-safe. Later calls are a
    // single array access. The pointers stay valid because rows has static storage.
    static const std::array<const Row*, max_code> by_code = [] {
        // Starts with all entries null, so a code in range without a row gives null.
        std::array<const Row*, max_code> index{};
        for (const Row& row : rows) index[row.code] = &row;
        return index;
    }();
    // The range is tested before the array is read, so a negative code, 0 or 300 gives null
    // instead of an access outside the index.
    return code > 0 && code < max_code ? by_code[code] : nullptr;
}

}  // namespace nq::route
