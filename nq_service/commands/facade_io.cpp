// The facade's controller and tool I/O.
#include "NQ_Service.h"

// Maps the I/O requests for controller and tool onto the calls without the Service_ prefix,
// returning each call's int as the result and leaving the values read in the caller's output
// variables. Channel numbers are uint8_t, so a wider value is reduced modulo 256 before a method
// body runs: 260 arrives as 4.
int NQ_Service::Service_Get_IO_State(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode) {
    return Get_IO_State(sock, io_num, state, mode);
}
// All four outputs are uint8_t*, so only their position tells them apart: state, mode, speed,
// speed_mode.
int NQ_Service::Service_Get_IO_State_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode,
                                                        uint8_t* speed, uint8_t* speed_mode) {
    return Get_IO_State_With_RealtimeSpeed(sock, io_num, state, mode, speed, speed_mode);
}
int NQ_Service::Service_Get_IO_Input(int sock, int* di, float* ai) { return Get_IO_Input(sock, di, ai); }
int NQ_Service::Service_Get_IO_Output(int sock, int* digital, float* analog) {
    return Get_IO_Output(sock, digital, analog);
}
// Two adjacent bools: the output level comes first, the block flag second.
int NQ_Service::Service_Set_Tool_DO_State(int sock, uint8_t io_num, bool state, bool block) {
    return Set_Tool_DO_State(sock, io_num, state, block);
}
int NQ_Service::Service_Set_Tool_IO_Mode(int sock, uint8_t io_num, bool mode, bool block) {
    return Set_Tool_IO_Mode(sock, io_num, mode, block);
}
// The order is mode before state, the reverse of Service_Get_IO_State, and the outputs are float
// rather than uint8_t.
int NQ_Service::Service_Get_Tool_IO_State(int sock, float* io_mode, float* io_state) {
    return Get_Tool_IO_State(sock, io_mode, io_state);
}
int NQ_Service::Service_Set_Tool_Voltage(int sock, uint8_t voltage_type, bool block) {
    return Set_Tool_Voltage(sock, voltage_type, block);
}
int NQ_Service::Service_Get_Tool_Voltage(int sock, uint8_t* voltage_type) {
    return Get_Tool_Voltage(sock, voltage_type);
}
int NQ_Service::Service_Set_IO_Mode(int sock, uint8_t io_num, uint8_t io_mode) {
    return Set_IO_Mode(sock, io_num, io_mode);
}
// The final mode argument is distinct from io_mode and comes after speed, matching the speed,
// speed_mode order of the corresponding query.
int NQ_Service::Service_Set_IO_Mode_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t io_mode, uint8_t speed,
                                                       uint8_t mode) {
    return Set_IO_Mode_With_RealtimeSpeed(sock, io_num, io_mode, speed, mode);
}
int NQ_Service::Service_Set_DO_State(int sock, uint8_t io_num, bool state, bool block) {
    return Set_DO_State(sock, io_num, state, block);
}
int NQ_Service::Service_Get_DO_State(int sock, uint8_t io_num, uint8_t* state) {
    return Get_DO_State(sock, io_num, state);
}
int NQ_Service::Service_Get_DI_State(int sock, uint8_t io_num, uint8_t* state) {
    return Get_DI_State(sock, io_num, state);
}
int NQ_Service::Service_Set_AO_State(int sock, uint8_t io_num, float voltage, bool block) {
    return Set_AO_State(sock, io_num, voltage, block);
}
// The value comes back as a uint8_t although Service_Set_AO_State takes a float, so a fractional
// setting cannot be read back exactly through this call.
int NQ_Service::Service_Get_AO_State(int sock, uint8_t io_num, uint8_t* voltage) {
    return Get_AO_State(sock, io_num, voltage);
}
int NQ_Service::Service_Get_AI_State(int sock, uint8_t io_num, uint8_t* voltage) {
    return Get_AI_State(sock, io_num, voltage);
}
// The last bool is start_enable, not the block flag that ends Service_Set_Tool_Voltage. A call
// copied from one to the other would still compile, with a different meaning.
int NQ_Service::Service_Set_Voltage(int sock, uint8_t voltage_type, bool start_enable) {
    return Set_Voltage(sock, voltage_type, start_enable);
}
int NQ_Service::Service_Get_Voltage(int sock, uint8_t* voltage_type) { return Get_Voltage(sock, voltage_type); }
