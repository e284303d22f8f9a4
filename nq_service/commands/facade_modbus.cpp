// The facade's Modbus methods; the overloads with one int more ignore it.
#include "NQ_Service.h"

// Forwards Modbus setup, reads and writes to the calls without the Service_ prefix and returns
// their result. Reads fill the caller's int array, while block writes take their values from a
// byte array. Several methods have a second overload with one extra unnamed int, which is dropped
// so that both forms make the identical call. Setup and transfers are separate calls, and no order
// between them is enforced here.
int NQ_Service::Service_Set_Modbus_Mode(int sock, int port, int baudrate, int timeout, bool block) {
    return Set_Modbus_Mode(sock, port, baudrate, timeout, block);
}
int NQ_Service::Service_Close_Modbus_Mode(int sock, int port, bool block) {
    return Close_Modbus_Mode(sock, port, block);
}
int NQ_Service::Service_Set_Modbustcp_Mode(int sock, const char* ip, int port, int timeout) {
    return Set_Modbustcp_Mode(sock, ip, port, timeout);
}
// Takes neither ip nor port, so the connection to close is identified by sock alone.
int NQ_Service::Service_Close_Modbustcp_Mode(int sock) { return Close_Modbustcp_Mode(sock); }
int NQ_Service::Service_Get_Read_Coils(int sock, int port, int address, int num, int device, int* data) {
    return Get_Read_Coils(sock, port, address, num, device, data);
}
int NQ_Service::Service_Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data) {
    return Get_Read_Multiple_Coils(sock, port, address, num, device, data);
}
// The extra int comes last, after data, and has no effect: passing 8 or 0 there yields the same
// request. How much is read depends on num, so data must have room for that amount.
int NQ_Service::Service_Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data, int) {
    return Get_Read_Multiple_Coils(sock, port, address, num, device, data);
}
int NQ_Service::Service_Get_Read_Input_Status(int sock, int port, int address, int num, int device, int* data) {
    return Get_Read_Input_Status(sock, port, address, num, device, data);
}
// Has no num argument, unlike Service_Read_Multiple_Holding_Registers, so the caller cannot ask
// for a quantity here.
int NQ_Service::Service_Get_Read_Holding_Registers(int sock, int port, int address, int device, int* data) {
    return Get_Read_Holding_Registers(sock, port, address, device, data);
}
int NQ_Service::Service_Get_Read_Input_Registers(int sock, int port, int address, int device, int* data) {
    return Get_Read_Input_Registers(sock, port, address, device, data);
}
// In the writes the data comes before device, the opposite of the reads, where device precedes
// data.
int NQ_Service::Service_Write_Single_Coil(int sock, int port, int address, short data, int device, bool block) {
    return Write_Single_Coil(sock, port, address, data, device, block);
}
int NQ_Service::Service_Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int device,
                                    bool block) {
    return Write_Coils(sock, port, address, num, coils_data, device, block);
}
// Here the ignored int sits between coils_data and device, not at the end as in the reads. With
// 16, 1, true after coils_data, the 16 is dropped, device becomes 1 and block true; in the shorter
// overload the value right after coils_data is the device.
int NQ_Service::Service_Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int,
                                    int device, bool block) {
    return Write_Coils(sock, port, address, num, coils_data, device, block);
}
// The value is a short, so with the usual 16 bits an unsigned register value such as 40000 arrives
// as -25536, which has the same bit pattern.
int NQ_Service::Service_Write_Single_Register(int sock, int port, int address, short data, int device, bool block) {
    return Write_Single_Register(sock, port, address, data, device, block);
}
// The values are supplied as bytes although a Modbus register holds 16 bits, so the caller has to
// split each register value before calling.
int NQ_Service::Service_Write_Registers(int sock, int port, int address, int num, unsigned char* single_data,
                                        int device, bool block) {
    return Write_Registers(sock, port, address, num, single_data, device, block);
}
// Follows Service_Write_Coils: the unnamed int before device is discarded, and num alone carries
// the quantity.
int NQ_Service::Service_Write_Registers(int sock, int port, int address, int num, unsigned char* single_data, int,
                                        int device, bool block) {
    return Write_Registers(sock, port, address, num, single_data, device, block);
}
int NQ_Service::Service_Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device,
                                                        int* data) {
    return Read_Multiple_Holding_Registers(sock, port, address, num, device, data);
}
int NQ_Service::Service_Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device, int* data,
                                                        int) {
    return Read_Multiple_Holding_Registers(sock, port, address, num, device, data);
}
int NQ_Service::Service_Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data) {
    return Read_Multiple_Input_Registers(sock, port, address, num, device, data);
}
// Accepts the trailing int only to match the longer argument list; the request is built from num
// and the other named arguments.
int NQ_Service::Service_Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data,
                                                      int) {
    return Read_Multiple_Input_Registers(sock, port, address, num, device, data);
}
