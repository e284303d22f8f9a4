// Controller and tool I/O: digital and analog outputs and inputs, the mode of
// multi-purpose channels (mode 14 carries a real-time speed setting), supply
// voltages and the PWM output. Analog levels travel in thousandths of a volt;
// the single-channel analog queries report whole volts.
#ifndef NQ_IO_H
#define NQ_IO_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

// Controller outputs. These two queue their request even while a file upload
// runs (it leaves when the upload ends); Set_IO_State refuses then (18).
NQ_API int Set_DO_State(int sock, uint8_t io_num, bool state, bool block);
NQ_API int Set_DO_State_Block(int sock, uint8_t io_num, bool state);
NQ_API int Set_DO_State_NonBlock(int sock, uint8_t io_num, bool state);
NQ_API int Set_AO_State(int sock, uint8_t io_num, float voltage, bool block);
NQ_API int Set_AO_State_Block(int sock, uint8_t io_num, float voltage);
NQ_API int Set_AO_State_NonBlock(int sock, uint8_t io_num, float voltage);
// io_type 0: digital output (value not 0 is on), 1: analog output (value in
// volts); any other type gives 11.
NQ_API int Set_IO_State(int sock, int io_type, uint8_t io_num, uint8_t value, bool block);

// Single channels.
NQ_API int Get_DO_State(int sock, uint8_t io_num, uint8_t* state);
NQ_API int Get_DO_State_Block(int sock, uint8_t io_num, uint8_t* state);
NQ_API int Get_DI_State(int sock, uint8_t io_num, uint8_t* state);
NQ_API int Get_DI_State_Block(int sock, uint8_t io_num, uint8_t* state);
NQ_API int Get_AO_State(int sock, uint8_t io_num, uint8_t* voltage);
NQ_API int Get_AO_State_Block(int sock, uint8_t io_num, uint8_t* voltage);
NQ_API int Get_AI_State(int sock, uint8_t io_num, uint8_t* voltage);
NQ_API int Get_AI_State_Blcok(int sock, uint8_t io_num, uint8_t* voltage);

// All channels: four digital and four analog inputs; four digital and three
// analog outputs (analog[3] is not written).
NQ_API int Get_IO_Input(int sock, int* di, float* ai);
NQ_API int Get_IO_Input_Block(int sock, int* di, float* ai);
NQ_API int Get_IO_Output(int sock, int* digital, float* analog);
NQ_API int Get_IO_Output_Block(int sock, int* digital, float* analog);

// A multi-purpose channel's state and mode; in mode 14 also its real-time
// speed and speed mode, when both pointers are given.
NQ_API int Get_IO_State(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode);
NQ_API int Get_IO_State_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode, uint8_t* speed,
                                           uint8_t* speed_mode);
NQ_API int Get_IO_State_Block(int sock, uint8_t io_num, uint8_t* state, uint8_t* mode, uint8_t* speed,
                              uint8_t* speed_mode);
// Mode 14 sends the real-time speed setting (Set_IO_Mode sends 0 and 0).
NQ_API int Set_IO_Mode(int sock, uint8_t io_num, uint8_t io_mode);
NQ_API int Set_IO_Mode_With_RealtimeSpeed(int sock, uint8_t io_num, uint8_t io_mode, uint8_t speed, uint8_t mode);
NQ_API int Set_IO_Mode_Block(int sock, uint8_t io_num, uint8_t io_mode, uint8_t speed, uint8_t mode);

// Controller supply voltage.
NQ_API int Set_Voltage(int sock, uint8_t voltage_type, bool start_enable);
NQ_API int Set_Voltage_Block(int sock, uint8_t voltage_type, bool start_enable);
NQ_API int Get_Voltage(int sock, uint8_t* voltage_type);
NQ_API int Get_Voltage_Block(int sock, uint8_t* voltage_type);

// PWM output. Stopping it is not offered by the controller: both forms of
// Stop_PWM send nothing and return 8.
NQ_API int Set_PWM(int sock, int frequency, int duty, bool block);
NQ_API int Set_PWM_Block(int sock, int frequency, int duty);
NQ_API int Set_PWM_NoBlock(int sock, int frequency, int duty);
NQ_API int Stop_PWM(int sock, bool block);
NQ_API int Stop_PWM_Block(int sock);
NQ_API int Stop_PWM_NonBlock(int sock);

// Tool flange I/O and supply voltage; two channels.
NQ_API int Set_Tool_DO_State(int sock, uint8_t io_num, bool state, bool block);
NQ_API int Set_Tool_DO_State_Block(int sock, uint8_t io_num, bool state);
NQ_API int Set_Tool_DO_State_NonBlock(int sock, uint8_t io_num, bool state);
NQ_API int Set_Tool_IO_Mode(int sock, uint8_t io_num, bool mode, bool block);
NQ_API int Set_Tool_IO_Mode_Block(int sock, uint8_t io_num, bool mode);
NQ_API int Set_Tool_IO_Mode_NonBlock(int sock, uint8_t io_num, bool mode);
NQ_API int Get_Tool_IO_State(int sock, float* io_mode, float* io_state);
NQ_API int Get_Tool_IO_State_Block(int sock, float* io_mode, float* io_state);
NQ_API int Set_Tool_Voltage(int sock, uint8_t voltage_type, bool block);
NQ_API int Set_Tool_Voltage_Block(int sock, uint8_t voltage_type);
NQ_API int Set_Tool_Voltage_NonBlock(int sock, uint8_t voltage_type);
NQ_API int Get_Tool_Voltage(int sock, uint8_t* voltage_type);
NQ_API int Get_Tool_Voltage_Block(int sock, uint8_t* voltage_type);

#endif  // NQ_IO_H
