// Controller system commands: supply state, power, errors, versions, log file,
// running time and joint odometry.
#include <cstring>

#include "commands/family.h"
#include "commands/pending.h"
#include "nq_commands.h"
#include "nq_parsers.h"
#include "nq_parsers_struct.h"

using namespace nq::cmd;

namespace {

// Version texts are handed out in 50-byte buffers, always terminated.
constexpr std::size_t kVersionBytes = 50;

// Writes at most 49 characters and the terminator, cutting off longer texts. The bounded length
// also keeps the read within 49 bytes when the source has no terminator.
void copy_text(char* out, const char* in) {
    const std::size_t n = strnlen(in, kVersionBytes - 1);
    std::memcpy(out, in, n);
    out[n] = '\0';
}

// On is sent as 1 and off as 64, not 0. The move takes the request out of the temporary before
// that temporary ends.
Request power_request(bool power) { return std::move(Request("set_arm_power").integer("arm_power", power ? 1 : 64)); }

}  // namespace

// All four values come from one reply, so they belong together. The error flags are narrowed to
// their low 16 bits: 0x10001 would arrive as 1.
int Get_Controller_State_Block(int sock, float* voltage, float* current, float* temperature, uint16_t* err_flag) {
    return query_into(
        sock, Get_Controller_State_Cmd, Request("get_controller_state"),
        [&](const Slot_Controller_State& s, const Conn&) {
            *voltage = s.voltage;
            *current = s.current;
            *temperature = s.temperature;
            *err_flag = static_cast<uint16_t>(s.err_flag);
        },
        Take::consume, voltage, current, temperature, err_flag);
}
int Get_Controller_State(int sock, float* voltage, float* current, float* temperature, uint16_t* err_flag) {
    return ask(
        sock, [&] { return Get_Controller_State_Block(sock, voltage, current, temperature, err_flag); }, voltage,
        current, temperature, err_flag);
}

// Both forms take their text from power_request, so waiting or not cannot change what the
// controller is told.
int Set_Arm_Power_Block(int sock, bool power) { return ack(sock, Set_Arm_Power_Cmd, power_request(power)); }
int Set_Arm_Power_NonBlock(int sock, bool power) { return send_only(sock, power_request(power)); }
// block chooses between waiting for the controller's acknowledgement and returning after the send.
// Only the waiting form can report a refusal by the controller.
int Set_Arm_Power(int sock, bool power, bool block) {
    return either(
        sock, block, [&] { return Set_Arm_Power_Block(sock, power); },
        [&] { return Set_Arm_Power_NonBlock(sock, power); });
}

// The reply's payload is the result as it stands, so no callback is needed to copy single fields.
int Get_Arm_Power_State_Block(int sock, int* state) {
    return whole_query(sock, Get_Arm_Power_State_Cmd, "get_arm_power_state", state);
}
int Get_Arm_Power_State(int sock, int* state) {
    return ask(
        sock, [&] { return Get_Arm_Power_State_Block(sock, state); }, state);
}

int Clear_System_Err_Block(int sock) { return ack(sock, Clear_System_Err_Cmd, Request("clear_system_err")); }
int Clear_System_Err_NonBlock(int sock) { return send_only(sock, Request("clear_system_err")); }
int Clear_System_Err(int sock, bool block) {
    return either(
        sock, block, [&] { return Clear_System_Err_Block(sock); }, [&] { return Clear_System_Err_NonBlock(sock); });
}

// version must hold NQ_HARDWARE_VERSION_BYTES bytes.
int Get_Arm_Hardware_Version_Block(int sock, char* version) {
    // Checked here as well as in the dispatching form, since this function can be called directly;
    // a null pointer is refused before any request is sent.
    if (Status st = need(version)) return st;
    char line[NQ_PENDING_TEXT_BYTES];
    // This command has no reply slot: it waits on the pending list under its key, and the raw
    // reply text is put in line.
    const Status st =
        pending(sock, Request("get_arm_hardware_version"), kKeyArmHardwareVersion, nullptr, out_time(), line);
    // line is not initialised, so it may be parsed only after a successful wait. A failed wait
    // returns its own status and leaves version untouched.
    return st != NQ_OK ? st : Parser_Get_Arm_Hardware_Version(version, line);
}
int Get_Arm_Hardware_Version(int sock, char* version) {
    // The pointer check is handed over as a status instead of returning here, so dispatch settles
    // which error the caller sees when more than one applies.
    return dispatch(kPendingGuards, sock, need(version), [&] { return Get_Arm_Hardware_Version_Block(sock, version); });
}

// Each of the five buffers must hold 50 bytes, because copy_text may write 49 characters and a
// terminator to it.
int Get_Arm_Software_Version_Block(int sock, char* plan_version, char* ctrl_version, char* kernal1, char* kernal2,
                                   char* product_version) {
    return query_into(
        sock, Get_Arm_Software_Version_Cmd, Request("get_arm_software_version"),
        [&](const Slot_Software_Version& v, const Conn&) {
            copy_text(plan_version, v.plan);
            copy_text(ctrl_version, v.ctrl);
            copy_text(kernal1, v.kernel1);
            copy_text(kernal2, v.kernel2);
            copy_text(product_version, v.product);
        },
        Take::consume, plan_version, ctrl_version, kernal1, kernal2, product_version);
}
int Get_Arm_Software_Version(int sock, char* plan_version, char* ctrl_version, char* kernal1, char* kernal2,
                             char* product_version) {
    return ask(
        sock,
        [&] {
            return Get_Arm_Software_Version_Block(sock, plan_version, ctrl_version, kernal1, kernal2, product_version);
        },
        plan_version, ctrl_version, kernal1, kernal2, product_version);
}

int Get_Log_File_Block(int sock) {
    // No text buffer is passed, so the caller gets a status and not the contents of a log.
    // Parser_Set_Hand is the parser given for the reply line.
    return pending(sock, Request("get_log_file"), kKeyGetLogFile, Parser_Set_Hand, out_time());
}
int Get_Log_File_NonBlock(int sock) { return send_only(sock, Request("get_log_file")); }
// Passes kPendingGuards, as the hardware version does, because its waiting form uses the pending
// list instead of a reply slot.
int Get_Log_File(int sock, bool block) {
    return either(
        sock, block, [&] { return Get_Log_File_Block(sock); }, [&] { return Get_Log_File_NonBlock(sock); },
        kPendingGuards);
}

// The four parts are taken from a single reply; asking for them one by one could mix values from
// before and after a change of minute.
int Get_System_Runtime_Block(int sock, int* day, int* hour, int* min, int* sec) {
    return query_into(
        sock, Get_System_Runtime_Cmd, Request("get_system_runtime"),
        [&](const Slot_System_Runtime& r, const Conn&) {
            *day = r.day;
            *hour = r.hour;
            *min = r.min;
            *sec = r.sec;
        },
        Take::consume, day, hour, min, sec);
}
int Get_System_Runtime(int sock, int* day, int* hour, int* min, int* sec) {
    return ask(
        sock, [&] { return Get_System_Runtime_Block(sock, day, hour, min, sec); }, day, hour, min, sec);
}

// Nothing but a status comes back, so an acknowledgement is enough. The send-only form below must
// keep the same command word.
int Clear_System_Runtime_Block(int sock) {
    return ack(sock, Clear_System_Runtime_Cmd, Request("clear_system_runtime"));
}
int Clear_System_Runtime_NonBlock(int sock) { return send_only(sock, Request("clear_system_runtime")); }
int Clear_System_Runtime(int sock, bool block) {
    return either(
        sock, block, [&] { return Clear_System_Runtime_Block(sock); },
        [&] { return Clear_System_Runtime_NonBlock(sock); });
}

// The callback uses the connection, which the other queries here ignore, because an arm has six or
// seven joints. Give odom room for seven values if the arm may have a seventh joint.
int Get_Joint_Odom_Block(int sock, float* odom) {
    return query_into(
        sock, Get_Joint_Odom_Cmd, Request("get_joint_odom"),
        [&](const Slot_Joint_Odom& o, const Conn& c) { joints_into(odom)(o.odom, c); }, Take::consume, odom);
}
int Get_Joint_Odom(int sock, float* odom) {
    return ask(
        sock, [&] { return Get_Joint_Odom_Block(sock, odom); }, odom);
}

int Clear_Joint_Odom_Block(int sock) { return ack(sock, Clear_Joint_Odom_Cmd, Request("clear_joint_odom")); }
int Clear_Joint_Odom_NonBlock(int sock) { return send_only(sock, Request("clear_joint_odom")); }
int Clear_Joint_Odom(int sock, bool block) {
    return either(
        sock, block, [&] { return Clear_Joint_Odom_Block(sock); }, [&] { return Clear_Joint_Odom_NonBlock(sock); });
}

// Names Take::consume_clear, while the query_into calls in these commands name Take::consume and
// the power state query relies on the default of whole_query. Keep the difference when copying one
// query to make another.
int Get_Arm_Software_Info_Block(int sock, ArmSoftwareInfo* info) {
    return whole_query(sock, Get_Arm_Software_Info_Cmd, "get_arm_software_info", info, Take::consume_clear);
}
int Get_Arm_Software_Info(int sock, ArmSoftwareInfo* info) {
    return ask(
        sock, [&] { return Get_Arm_Software_Info_Block(sock, info); }, info);
}
