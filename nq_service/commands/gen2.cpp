// Second-generation commands: always send-and-wait, each with its own reply slot.
#include "commands/family.h"
#include "nq_gen2.h"

using namespace nq::cmd;

namespace {

// Dispatcher guards of the second generation: a short settle, SuspendQueue raised.
constexpr Guards kGen2{true, false, 2, true};

// The pointers after f are the ones the command cannot do without. need checks them while the
// arguments are built, so its status is ready before dispatch can call f. With no pointers, need
// gets an empty list. The wrappers below pass lambdas that capture their parameters by reference,
// so f must not be kept beyond this call.
template <class F, class... P>
Status gen2(int sock, F&& f, const P*... required) {
    return dispatch(kGen2, sock, need(required...), std::forward<F>(f));
}

// Shared by the mode and the state command, which differ only in word and key. A value other than
// 1 goes out as 0: 1 stays 1, but 2 and -1 both become 0, and the caller is not told. The setters
// return a reference to the temporary Request, so std::move lets it be moved into the result
// before the temporary ends.
Request io_request(const char* word, uint8_t io_num, const char* key, int value) {
    return std::move(Request(word).integer("IO_Num", io_num).integer(key, value == 1 ? 1 : 0));
}

}  // namespace

// The Block forms in this file talk to the link directly and bypass the guards of kGen2; the
// wrapper under each one adds them. limit_mode is sent as given, with no range check here.
int Auto_Set_Joint_Limit_Block_E(int sock, uint8_t limit_mode) {
    return ack(sock, Auto_Set_Joint_Limit_Cmd,
               std::move(Request("auto_set_joint_limit").integer("limit_mode", limit_mode)));
}
int Auto_Set_Joint_Limit(int sock, uint8_t limit_mode) {
    return gen2(sock, [&] { return Auto_Set_Joint_Limit_Block_E(sock, limit_mode); });
}
// Goes through the guarded form rather than the Block form, so both names behave alike and the
// guards are applied once.
int Auto_Set_Joint_Limit_E(int sock, uint8_t limit_mode) { return Auto_Set_Joint_Limit(sock, limit_mode); }

// io_request narrows io_mode to 0 or 1, so a mode of 3 would reach the controller as 0.
int Set_IO_Mode_NC_Block_E(int sock, uint8_t io_num, int io_mode) {
    return ack(sock, Set_IO_Mode_NC_Cmd, io_request("set_IO_mode", io_num, "IO_mode", io_mode));
}
int Set_IO_Mode_NC_E(int sock, uint8_t io_num, int io_mode) {
    return gen2(sock, [&] { return Set_IO_Mode_NC_Block_E(sock, io_num, io_mode); });
}

// The word on the wire is set_DO_state, which does not follow the function's name; keep it when
// renaming.
int Set_IO_State_NC_Block_E(int sock, uint8_t io_num, int state) {
    return ack(sock, Set_IO_State_NC_Cmd, io_request("set_DO_state", io_num, "state", state));
}
int Set_IO_State_NC_E(int sock, uint8_t io_num, int state) {
    return gen2(sock, [&] { return Set_IO_State_NC_Block_E(sock, io_num, state); });
}

int Get_IO_State_NC_Block_E(int sock, uint8_t io_num, int* mode, int* state) {
    // Checked before the request is built: the reader below writes through both pointers, and a
    // null one must end the call with nothing sent.
    if (Status st = need(mode, state)) return st;
    // Both outputs are copied from the same reply record, so mode and state belong together. They
    // are written only inside the reader; if it does not run, the caller's values stay as they
    // were.
    return query(sock, Get_IO_State_NC_Cmd, std::move(Request("get_IO_state").integer("IO_Num", io_num)),
                 [&](const Slot_IO_Mode_State& s, const Conn&) {
                     *mode = s.io_mode;
                     *state = s.io_state;
                 });
}
int Get_IO_State_NC_E(int sock, uint8_t io_num, int* mode, int* state) {
    // The pointers are named twice on purpose: here for the dispatcher, and again in the Block
    // form, which can also be called directly.
    return gen2(
        sock, [&] { return Get_IO_State_NC_Block_E(sock, io_num, mode, state); }, mode, state);
}

int Get_Controller_Voltage_Block_NC_E(int sock, uint8_t* voltage_type) {
    if (Status st = need(voltage_type)) return st;
    return whole_query(sock, Get_Controller_Voltage_NC_Cmd, "get_voltage", voltage_type);
}
int Get_Controller_Voltage_NC_E(int sock, uint8_t* voltage_type) {
    return gen2(
        sock, [&] { return Get_Controller_Voltage_Block_NC_E(sock, voltage_type); }, voltage_type);
}

int Set_Controller_Voltage_Block_NC_E(int sock, uint8_t voltage_type, bool start_enable) {
    // voltage_type travels as a number and start_enable as a JSON boolean, hence the two different
    // setters.
    return ack(
        sock, Set_Controller_Voltage_NC_Cmd,
        std::move(Request("set_voltage").integer("voltage_type", voltage_type).flag("start_enable", start_enable)));
}
int Set_Controller_Voltage_NC_E(int sock, uint8_t voltage_type, bool start_enable) {
    return gen2(sock, [&] { return Set_Controller_Voltage_Block_NC_E(sock, voltage_type, start_enable); });
}

int Set_Controller_ResetIP_Block_NC_E(int sock) {
    return ack(sock, Set_Controller_ResetIP_NC_Cmd, Request("set_net_default"));
}
int Set_Controller_ResetIP_NC_E(int sock) {
    return gen2(sock, [&] { return Set_Controller_ResetIP_Block_NC_E(sock); });
}

// This form does not test ip itself and leaves it to the request builder; only the wrapper below
// lists it as a required pointer.
int Set_Controller_IP_Block_NC_E(int sock, const char* ip) {
    return ack(sock, Set_Controller_IP_NC_Cmd, std::move(Request("set_NetIP").address("ip", ip)));
}
int Set_Controller_IP_NC_E(int sock, const char* ip) {
    return gen2(
        sock, [&] { return Set_Controller_IP_Block_NC_E(sock, ip); }, ip);
}

int Set_Arm_Run_Mode_Block_NC_E(int sock, int mode) {
    return ack(sock, Set_Arm_Run_Mode_NC_Cmd, std::move(Request("set_arm_run_mode").integer("mode", mode)));
}
int Set_Arm_Run_Mode(int sock, int mode) {
    return gen2(sock, [&] { return Set_Arm_Run_Mode_Block_NC_E(sock, mode); });
}

int Get_Arm_Run_Mode_Block_NC_E(int sock, int* mode) {
    if (Status st = need(mode)) return st;
    return whole_query(sock, Get_Arm_Run_Mode_NC_Cmd, "get_arm_run_mode", mode);
}
int Get_Arm_Run_Mode(int sock, int* mode) {
    return gen2(
        sock, [&] { return Get_Arm_Run_Mode_Block_NC_E(sock, mode); }, mode);
}

// The acknowledgement is awaited in Set_Online_Start_Cmd although the word is online_next, so a
// change to that slot affects this command too.
int Set_Online_Next_Block_E(int sock) { return ack(sock, Set_Online_Start_Cmd, Request("online_next")); }
int Set_Online_Next_E(int sock) {
    return gen2(sock, [&] { return Set_Online_Next_Block_E(sock); });
}

int Set_Lift_Version_Block_E(int sock, int lift_version) {
    return ack(sock, Set_Lift_Version_Cmd,
               std::move(Request("set_lift_version").integer("lift_version", lift_version)));
}
int Set_Lift_Version_E(int sock, int lift_version) {
    return gen2(sock, [&] { return Set_Lift_Version_Block_E(sock, lift_version); });
}

int Set_Sale_Version_Block_E(int sock, int sale_version) {
    return ack(sock, Set_Sale_Version_Cmd,
               std::move(Request("set_sale_version").integer("sale_version", sale_version)));
}
int Set_Sale_Version_E(int sock, int sale_version) {
    return gen2(sock, [&] { return Set_Sale_Version_Block_E(sock, sale_version); });
}

int Get_Tool_Hardware_Version_Block_E(int sock, int* version) {
    if (Status st = need(version)) return st;
    return whole_query(sock, Get_Tool_Hardware_Version_Cmd, "get_tool_hardware_version", version);
}
int Get_Tool_Hardware_Version_E(int sock, int* version) {
    return gen2(
        sock, [&] { return Get_Tool_Hardware_Version_Block_E(sock, version); }, version);
}

// The exception in this file: it neither waits for a reply nor passes the guards, so its result
// says nothing about what the controller did. popup_result is fixed at true; a caller has no way
// to send false.
int Set_Popup_NonBlock_E(int sock) { return send_only(sock, std::move(Request("popup").flag("popup_result", true))); }
