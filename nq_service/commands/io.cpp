// Controller and tool I/O, supply voltages and the PWM output.
#include <algorithm>

#include "commands/family.h"
#include "commands/pending.h"
#include "commands/shapes.h"
#include "nq_io.h"
#include "nq_parsers.h"

using namespace nq::cmd;

namespace {

// The channel mode that carries a real-time speed setting.
constexpr uint8_t kRealtimeSpeedMode = 14;

// Outputs and single-channel reads go out even during an upload.
constexpr Guards kNoUploadGuard{false};

// Common start for the requests that address one channel. The Request comes back by value, so the
// other builders can append their own members to it before it is sent. io_num goes out as given;
// no range is checked here.
Request channel(const char* word, uint8_t io_num) {
    Request r(word);
    r.integer("IO_Num", io_num);
    return r;
}

// The state always travels as the integer 1 or 0, under "state". The digital output, tool output
// and tool mode commands share this builder and differ only in the request word.
Request channel_state(const char* word, uint8_t io_num, bool state) {
    Request r = channel(word, io_num);
    r.integer("state", state ? 1 : 0);
    return r;
}

Request analog_output(uint8_t io_num, float volts) {
    Request r = channel("set_AO_state", io_num);
    // The controller takes thousandths of a volt, so 2.5 V is handed over as 2500. Callers of the
    // Set_AO_State functions must pass volts, or the factor is applied twice.
    r.scaled("voltage", volts * 1000.0f);
    return r;
}

Request io_mode(uint8_t io_num, uint8_t mode, uint8_t speed, uint8_t speed_mode) {
    Request r = channel("set_IO_mode", io_num);
    r.integer("IO_mode", mode);
    // Speed members are added for mode 14 alone. With another mode the two speed arguments are
    // ignored, so callers may pass zeros for them.
    if (mode == kRealtimeSpeedMode) realtime_speed(r, speed, speed_mode);
    return r;
}

// Shared by the controller supply and the tool supply; the request word decides which one is
// meant. The type is passed on as a number without a check.
Request voltage_type(const char* word, uint8_t type) {
    Request r(word);
    r.integer("voltage_type", type);
    return r;
}

Request pwm(int frequency, int duty) {
    Request r("set_PWM");
    // Both members land in the same Request because integer can be chained. The two numbers go out
    // unscaled.
    r.integer("PWM_Frq", frequency).integer("PWM_Dpulse", duty);
    return r;
}

// One channel's byte value.
Status channel_query(int sock, Reply_Slot_Of<uint8_t> (&slots)[NQ_MAX_CONNECTIONS], const char* word, uint8_t io_num,
                     uint8_t* out) {
    // The pointer check comes before the query, so a call that fails it returns without sending a
    // request.
    if (Status st = need(out)) return st;
    return query(sock, slots, channel(word, io_num), whole_into(out));
}

// All channels: digitals and analog values (volts).
Status io_values(int sock, Reply_Slot_Of<Slot_IO_Values> (&slots)[NQ_MAX_CONNECTIONS], const char* word, int* digital,
                 float* analog, int analog_count) {
    // Both arrays are required, even when the caller wants just one of the two groups.
    if (Status st = need(digital, analog)) return st;
    return query(sock, slots, Request(word), [&](const Slot_IO_Values& v, const Conn&) {
        // Four digitals are copied whatever the direction, while the analog count comes from the
        // caller: 4 for inputs, 3 for outputs. The caller's arrays must have at least that much
        // room, since no size is passed in.
        std::copy_n(v.digital, 4, digital);
        std::copy_n(v.analog, analog_count, analog);
    });
}

}  // namespace

int Set_DO_State_Block(int sock, uint8_t io_num, bool state) {
    // The blocking form names the reply slots in which the acknowledgement arrives.
    // Set_DO_State_Cmd belongs to this command, so another command must not be given the same
    // slots.
    return ack(sock, Set_DO_State_Cmd, channel_state("set_DO_state", io_num, state));
}
int Set_DO_State_NonBlock(int sock, uint8_t io_num, bool state) {
    // No reply slot is involved, so a good result does not tell whether the controller accepted
    // the new state.
    return send_only(sock, channel_state("set_DO_state", io_num, state));
}
int Set_DO_State(int sock, uint8_t io_num, bool state, bool block) {
    // Both variants are wrapped in lambdas, so nothing is built or sent until either has picked
    // one by the block flag. The other functions with a block parameter follow this pattern.
    return either(
        sock, block, [&] { return Set_DO_State_Block(sock, io_num, state); },
        [&] { return Set_DO_State_NonBlock(sock, io_num, state); }, kNoUploadGuard);
}

int Set_AO_State_Block(int sock, uint8_t io_num, float voltage) {
    return ack(sock, Set_AO_State_Cmd, analog_output(io_num, voltage));
}
int Set_AO_State_NonBlock(int sock, uint8_t io_num, float voltage) {
    return send_only(sock, analog_output(io_num, voltage));
}
int Set_AO_State(int sock, uint8_t io_num, float voltage, bool block) {
    return either(
        sock, block, [&] { return Set_AO_State_Block(sock, io_num, voltage); },
        [&] { return Set_AO_State_NonBlock(sock, io_num, voltage); }, kNoUploadGuard);
}

int Set_IO_State(int sock, int io_type, uint8_t io_num, uint8_t value, bool block) {
    // The lambda has no declared return type, so its returns must all have the same type. The two
    // setters return int, which is why the error code is cast to int as well.
    return ask(sock, [&] {
        // For a digital channel each nonzero value means on: 0 switches off, 1 and 200 both switch
        // on.
        if (io_type == 0) return Set_DO_State(sock, io_num, value != 0, block);
        // For an analog channel the byte is taken as whole volts: 3 becomes 3.0f and leaves
        // analog_output as 3000. Fractions of a volt need Set_AO_State.
        if (io_type == 1) return Set_AO_State(sock, io_num, static_cast<float>(value), block);
        return static_cast<int>(NQ_ERR_REPLY_VALUE_TYPE);
    });
}

int Get_DO_State_Block(int sock, uint8_t io_num, uint8_t* state) {
    return channel_query(sock, Get_DO_State_Cmd, "get_DO_state", io_num, state);
}
int Get_DO_State(int sock, uint8_t io_num, uint8_t* state) {
    // need(state) is evaluated before dispatch is entered, and its result is passed along. The
    // blocking function repeats the check because it can also be called directly.
    return dispatch(kNoUploadGuard, sock, need(state), [&] { return Get_DO_State_Block(sock, io_num, state); });
}

int Get_DI_State_Block(int sock, uint8_t io_num, uint8_t* state) {
    return channel_query(sock, Get_DI_State_Cmd, "get_DI_state", io_num, state);
}
int Get_DI_State(int sock, uint8_t io_num, uint8_t* state) {
    return dispatch(kNoUploadGuard, sock, need(state), [&] { return Get_DI_State_Block(sock, io_num, state); });
}

int Get_AO_State_Block(int sock, uint8_t io_num, uint8_t* voltage) {
    return channel_query(sock, Get_AO_State_Cmd, "get_AO_state", io_num, voltage);
}
int Get_AO_State(int sock, uint8_t io_num, uint8_t* voltage) {
    return dispatch(kNoUploadGuard, sock, need(voltage), [&] { return Get_AO_State_Block(sock, io_num, voltage); });
}

int Get_AI_State_Blcok(int sock, uint8_t io_num, uint8_t* voltage) {
    return channel_query(sock, Get_AI_State_Cmd, "get_AI_state", io_num, voltage);
}
int Get_AI_State(int sock, uint8_t io_num, uint8_t* voltage) {
    return dispatch(kNoUploadGuard, sock, need(voltage), [&] { return Get_AI_State_Blcok(sock, io_num, voltage); });
}

// Inputs come as four digitals and four analog values, so di needs room for 4 ints and ai for 4
// floats.
int Get_IO_Input_Block(int sock, int* di, float* ai) {
    return io_values(sock, Get_IO_State_Cmd, "get_IO_input", di, ai, 4);
}
int Get_IO_Input(int sock, int* di, float* ai) {
    return ask(
        sock, [&] { return Get_IO_Input_Block(sock, di, ai); }, di, ai);
}

// Outputs have one analog value less than inputs: analog needs room for 3 floats, digital still
// for 4 ints.
int Get_IO_Output_Block(int sock, int* digital, float* analog) {
    return io_values(sock, Get_IO_Output_State_Cmd, "get_IO_output", digital, analog, 3);
}
int Get_IO_Output(int sock, int* digital, float* analog) {
    return ask(
        sock, [&] { return Get_IO_Output_Block(sock, digital, analog); }, digital, analog);
}

int Get_IO_State_Block(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode, uint8_t* speed, uint8_t* speed_mode) {
    // Only state and mode are required. speed and speed_mode may be null, which is how
    // Get_IO_State uses this function.
    if (Status st = need(state, mode)) return st;
    return query(sock, Get_DIO_State_Cmd, channel("get_IO_state", io_num), [&](const Slot_IO_State& s, const Conn&) {
        *state = s.io_state;
        *mode = s.io_mode;
        // The speed pair is written only in mode 14 and only if both pointers are given; one null
        // pointer drops both values. In other modes the caller's variables keep their old
        // contents, so look at mode before using them.
        if (s.io_mode == kRealtimeSpeedMode && speed && speed_mode) {
            *speed = s.speed;
            *speed_mode = s.spare;
        }
    });
}
int Get_IO_State(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode) {
    return ask(
        sock, [&] { return Get_IO_State_Block(sock, io_num, state, mode, nullptr, nullptr); }, state, mode);
}
// Only state and mode are handed to ask next to the lambda, because the two speed pointers are
// optional.
int Get_IO_State_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode, uint8_t* speed,
                                    uint8_t* speed_mode) {
    return ask(
        sock, [&] { return Get_IO_State_Block(sock, io_num, state, mode, speed, speed_mode); }, state, mode);
}

int Set_IO_Mode_Block(int sock, uint8_t io_num, uint8_t mode, uint8_t speed, uint8_t speed_mode) {
    return ack(sock, Set_IO_Mode_Cmd, io_mode(io_num, mode, speed, speed_mode));
}
int Set_IO_Mode(int sock, uint8_t io_num, uint8_t mode) {
    // The zeros matter only for mode 14, where io_mode passes them to realtime_speed. To choose
    // the speed in that mode, use Set_IO_Mode_With_RealtimeSpeed.
    return ask(sock, [&] { return Set_IO_Mode_Block(sock, io_num, mode, 0, 0); });
}
int Set_IO_Mode_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t mode, uint8_t speed, uint8_t speed_mode) {
    return ask(sock, [&] { return Set_IO_Mode_Block(sock, io_num, mode, speed, speed_mode); });
}

int Set_Voltage_Block(int sock, uint8_t type, bool start_enable) {
    // The request is a named local because the flag is added to what the shared builder returns.
    // It is moved into ack and must not be used after that.
    Request r = voltage_type("set_voltage", type);
    r.flag("start_enable", start_enable);
    return ack(sock, Set_Voltage_Cmd, std::move(r));
}
int Set_Voltage(int sock, uint8_t type, bool start_enable) {
    return ask(sock, [&] { return Set_Voltage_Block(sock, type, start_enable); });
}

int Get_Voltage_Block(int sock, uint8_t* type) {
    if (Status st = need(type)) return st;
    return query(
        sock, Get_Voltage_Cmd, Request("get_voltage"),
        [&](const int& v, const Conn&) { *type = static_cast<uint8_t>(v); }, Take::consume_clear);
}
int Get_Voltage(int sock, uint8_t* type) {
    return ask(
        sock, [&] { return Get_Voltage_Block(sock, type); }, type);
}

int Set_PWM_Block(int sock, int frequency, int duty) {
    // PWM is answered through the pending-request list instead of a reply slot of its own: the key
    // identifies the answer, the parser reads it, and out_time() limits the wait.
    return pending(sock, pwm(frequency, duty), kKeySetPwm, Parser_Set_Hand, out_time());
}
int Set_PWM_NoBlock(int sock, int frequency, int duty) { return send_only(sock, pwm(frequency, duty)); }
// Uses kPendingGuards for both variants, as the blocking one depends on the pending-request list.
int Set_PWM(int sock, int frequency, int duty, bool block) {
    return either(
        sock, block, [&] { return Set_PWM_Block(sock, frequency, duty); },
        [&] { return Set_PWM_NoBlock(sock, frequency, duty); }, kPendingGuards);
}

// The controller has no command that stops the PWM output.
int Stop_PWM_Block(int) { return NQ_ERR_REPLY_TYPE; }
int Stop_PWM_NonBlock(int) { return NQ_ERR_REPLY_TYPE; }
// Both variants return the same error and send nothing, so block has no influence on the outcome.
int Stop_PWM(int sock, bool block) {
    return either(
        sock, block, [&] { return Stop_PWM_Block(sock); }, [&] { return Stop_PWM_NonBlock(sock); }, kPendingGuards);
}

int Set_Tool_DO_State_Block(int sock, uint8_t io_num, bool state) {
    return ack(sock, Set_Tool_DO_State_Cmd, channel_state("set_tool_DO_state", io_num, state));
}
int Set_Tool_DO_State_NonBlock(int sock, uint8_t io_num, bool state) {
    return send_only(sock, channel_state("set_tool_DO_state", io_num, state));
}
int Set_Tool_DO_State(int sock, uint8_t io_num, bool state, bool block) {
    // No guards are passed, so the defaults of either apply, whereas Set_DO_State hands over
    // kNoUploadGuard.
    return either(
        sock, block, [&] { return Set_Tool_DO_State_Block(sock, io_num, state); },
        [&] { return Set_Tool_DO_State_NonBlock(sock, io_num, state); });
}

int Set_Tool_IO_Mode_Block(int sock, uint8_t io_num, bool mode) {
    // The mode is sent through channel_state, so it travels under "state" as 1 or 0 and not under
    // "IO_mode" as in Set_IO_Mode.
    return ack(sock, Set_Tool_IO_Mode_Cmd, channel_state("set_tool_IO_mode", io_num, mode));
}
int Set_Tool_IO_Mode_NonBlock(int sock, uint8_t io_num, bool mode) {
    return send_only(sock, channel_state("set_tool_IO_mode", io_num, mode));
}
int Set_Tool_IO_Mode(int sock, uint8_t io_num, bool mode, bool block) {
    return either(
        sock, block, [&] { return Set_Tool_IO_Mode_Block(sock, io_num, mode); },
        [&] { return Set_Tool_IO_Mode_NonBlock(sock, io_num, mode); });
}

int Get_Tool_IO_State_Block(int sock, float* io_mode_out, float* io_state) {
    if (Status st = need(io_mode_out, io_state)) return st;
    return query(sock, Get_Tool_IO_State_Cmd, Request("get_tool_IO_state"),
                 [&](const Slot_Tool_IO_State& s, const Conn&) {
                     // Two modes and two states are copied, both as floats; each array needs room
                     // for 2 values, with the same index meaning the same position in the reply.
                     std::copy_n(s.modes, 2, io_mode_out);
                     std::copy_n(s.states, 2, io_state);
                 });
}
int Get_Tool_IO_State(int sock, float* io_mode_out, float* io_state) {
    return ask(
        sock, [&] { return Get_Tool_IO_State_Block(sock, io_mode_out, io_state); }, io_mode_out, io_state);
}

int Set_Tool_Voltage_Block(int sock, uint8_t type) {
    return ack(sock, Set_Tool_Voltage_Cmd, voltage_type("set_tool_voltage", type));
}
int Set_Tool_Voltage_NonBlock(int sock, uint8_t type) {
    return send_only(sock, voltage_type("set_tool_voltage", type));
}
int Set_Tool_Voltage(int sock, uint8_t type, bool block) {
    return either(
        sock, block, [&] { return Set_Tool_Voltage_Block(sock, type); },
        [&] { return Set_Tool_Voltage_NonBlock(sock, type); });
}

int Get_Tool_Voltage_Block(int sock, uint8_t* type) {
    if (Status st = need(type)) return st;
    // The same reply handling as for other single whole numbers; type is written by whole_query,
    // so it must stay valid until the call returns.
    return whole_query(sock, Get_Tool_Voltage_Cmd, "get_tool_voltage", type);
}
int Get_Tool_Voltage(int sock, uint8_t* type) {
    return ask(
        sock, [&] { return Get_Tool_Voltage_Block(sock, type); }, type);
}
