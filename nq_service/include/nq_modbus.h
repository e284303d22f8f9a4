// Modbus through the controller: it is the bus master on its serial ports (RTU)
// and a Modbus TCP client; every operation is one command to it. Coils travel
// as bytes of up to eight coils, registers as two bytes each in the caller's
// order.
//
// The reads and writes wait m_nmodbusrtu_OutTime ms, which every
// Set_Modbus_Mode call sets to its timeout x 100 for the whole process.
// Multiple reads copy at most num values (and at most what a reply slot
// holds: 15 coil values, 16 register values); a reply carrying more gives 10
// with the first values copied. A write whose request does not fit the request
// buffer gives 19 and sends nothing.
#ifndef NQ_MODBUS_H
#define NQ_MODBUS_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"

NQ_API int Set_Modbus_Mode(int sock, int port, int baudrate, int timeout, bool block);
NQ_API int Set_Modbus_Mode_Block(int sock, int port, int baudrate, int timeout);
NQ_API int Set_Modbus_Mode_NonBlock(int sock, int port, int baudrate, int timeout);
NQ_API int Close_Modbus_Mode(int sock, int port, bool block);
NQ_API int Close_Modbus_Mode_Block(int sock, int port);
NQ_API int Close_Modbus_Mode_NonBlock(int sock, int port);
NQ_API int Set_Modbustcp_Mode(int sock, const char* ip, int port, int timeout);
NQ_API int Set_Modbustcp_Mode_Block(int sock, const char* ip, int port, int timeout);
NQ_API int Close_Modbustcp_Mode(int sock);
NQ_API int Close_Modbustcp_Mode_Block(int sock);

NQ_API int Get_Read_Coils(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Coils_Block(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Multiple_Coils_Block(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Input_Status(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Input_Status_Block(int sock, int port, int address, int num, int device, int* data);
NQ_API int Get_Read_Holding_Registers(int sock, int port, int address, int device, int* data);
NQ_API int Get_Read_Holding_Registers_Block(int sock, int port, int address, int device, int* data);
NQ_API int Get_Read_Input_Registers(int sock, int port, int address, int device, int* data);
NQ_API int Get_Read_Input_Registers_Block(int sock, int port, int address, int device, int* data);
NQ_API int Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device, int* data);
NQ_API int Read_Multiple_Holding_Registers_Block(int sock, int port, int address, int num, int device, int* data);
NQ_API int Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data);
NQ_API int Read_Multiple_Input_Registers_Block(int sock, int port, int address, int num, int device, int* data);

NQ_API int Write_Single_Coil(int sock, int port, int address, short data, int device, bool block);
NQ_API int Write_Single_Coil_Block(int sock, int port, int address, short data, int device);
NQ_API int Write_Single_Coil_NonBlock(int sock, int port, int address, short data, int device);
NQ_API int Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int device, bool block);
NQ_API int Write_Coils_Block(int sock, int port, int address, int num, unsigned char* coils_data, int device);
NQ_API int Write_Coils_NonBlock(int sock, int port, int address, int num, unsigned char* coils_data, int device);
NQ_API int Write_Single_Register(int sock, int port, int address, short data, int device, bool block);
NQ_API int Write_Single_Register_Block(int sock, int port, int address, short data, int device);
NQ_API int Write_Single_Register_NonBlock(int sock, int port, int address, short data, int device);
NQ_API int Write_Registers(int sock, int port, int address, int num, unsigned char* single_data, int device,
                           bool block);
NQ_API int Write_Registers_Block(int sock, int port, int address, int num, unsigned char* single_data, int device);
NQ_API int Write_Registers_NonBlock(int sock, int port, int address, int num, unsigned char* single_data, int device);

#endif  // NQ_MODBUS_H
