// The mobile base: every command goes through the pending-request list; the
// values are the controller's integers, sent and returned as they are.
#ifndef NQ_MOBILE_BASE_H
#define NQ_MOBILE_BASE_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

// Declares the calls that drive a mobile base over one connection: motion, stations, navigation
// settings, charging and state readout. Each setter has three forms: one takes a block flag, while
// the _Block and _NonBlock names fix that choice and drop the argument. The state query has
// neither a flag nor a _NonBlock form, since its results come back through pointers.
NQ_API int Set_Vehicle(int sock, int speed, int angular, bool block);
NQ_API int Set_Vehicle_Block(int sock, int speed, int angular);
NQ_API int Set_Vehicle_NonBlock(int sock, int speed, int angular);
NQ_API int Set_Car_Move(int sock, int linear_speed, int angular_speed, bool block);
NQ_API int Set_Car_Move_Block(int sock, int linear_speed, int angular_speed);
NQ_API int Set_Car_Move_NonBlock(int sock, int linear_speed, int angular_speed);
// The station goes before the speed, and both are int, so swapped arguments still compile: (sock,
// 3, 50, true) means station 3 at speed 50.
NQ_API int Set_Car_Station(int sock, int station, int speed, bool block);
NQ_API int Set_Car_Station_Block(int sock, int station, int speed);
NQ_API int Set_Car_Station_NonBlock(int sock, int station, int speed);
NQ_API int Set_Car_Navigation_Speed(int sock, int speed, bool block);
NQ_API int Set_Car_Navigation_Speed_Block(int sock, int speed);
NQ_API int Set_Car_Navigation_Speed_NonBlock(int sock, int speed);
NQ_API int Set_Car_Navigation_Mode(int sock, int mode, bool block);
NQ_API int Set_Car_Navigation_Mode_Block(int sock, int mode);
NQ_API int Set_Car_Navigation_Mode_NonBlock(int sock, int mode);
// Six int pointers in a row are told apart by position alone; car_err comes before car_state.
NQ_API int Get_Car_State(int sock, int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                         int* station_num);
NQ_API int Get_Car_State_Block(int sock, int* battery_volume, int* voltage, int* current, int* car_err, int* car_state,
                               int* station_num);
NQ_API int Set_Car_Charge(int sock, int charge_state, bool block);
NQ_API int Set_Car_Charge_Block(int sock, int charge_state);
NQ_API int Set_Car_Charge_NonBlock(int sock, int charge_state);
// Here station_num is an input value, whereas Get_Car_State takes a pointer of that name.
NQ_API int Set_Car_Station_Num(int sock, int station_num, bool block);
NQ_API int Set_Car_Station_Num_Block(int sock, int station_num);
NQ_API int Set_Car_Station_Num_NonBlock(int sock, int station_num);

#endif  // NQ_MOBILE_BASE_H
