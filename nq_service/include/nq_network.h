// Network and communication settings of the controller: Wi-Fi access point and
// station, serial ports, wired and high-speed Ethernet, the controller's
// address and its factory network defaults. Network names and passwords are
// the caller's: they go into the request and are kept nowhere in the library.
//
// The five serial and wireless settings (Wi-Fi to Ethernet) only queue their
// request, although their functions end in _Block; they return 0 without
// waiting for an answer. Address texts come back in caller buffers of at least
// 20 bytes, always terminated.
#ifndef NQ_NETWORK_H
#define NQ_NETWORK_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "nq_export.h"
#include "nq_parsers_struct.h"

#ifdef __cplusplus
static_assert(sizeof(WiFi_Info) == 108, "WiFi_Info layout");
#endif

NQ_API int Set_WiFi_AP_Data(int sock, const char* wifi_name, const char* password);
NQ_API int Set_WiFi_AP_Data_Blcok(int sock, const char* wifi_name, const char* password);
NQ_API int Set_WiFI_STA_Data(int sock, const char* router_name, const char* password);
NQ_API int Set_WiFI_STA_Data_Block(int sock, const char* router_name, const char* password);
NQ_API int Set_USB_Data(int sock, int baudrate);
NQ_API int Set_USB_Data_Block(int sock, int baudrate);
NQ_API int Set_RS485(int sock, int baudrate);
NQ_API int Set_RS485_Block(int sock, int baudrate);
NQ_API int Set_Ethernet(int sock);
NQ_API int Set_Ethernet_Block(int sock);

// The send-and-wait form gives the port 1000 ms to settle before it returns.
NQ_API int Set_High_Speed_Eth(int sock, uint8_t mode, bool block);
NQ_API int Set_High_Speed_Eth_Block(int sock, uint8_t mode);
NQ_API int Set_High_Speed_Eth_NonBlock(int sock, uint8_t mode);
NQ_API int Set_High_Ethernet(int sock, const char* ip, const char* mask, const char* gateway);
NQ_API int Set_High_Ethernet_Block(int sock, const char* ip, const char* mask, const char* gateway);
NQ_API int Get_High_Ethernet(int sock, char* ip, char* mask, char* gateway, char* mac);
NQ_API int Get_High_Ethernet_Block(int sock, char* ip, char* mask, char* gateway, char* mac);

NQ_API int Save_Device_Info_All(int sock);
NQ_API int Save_Device_Info_All_Block(int sock);
NQ_API int Set_NetIP(int sock, const char* ip);
NQ_API int Set_NetIP_Block(int sock, const char* ip);
NQ_API int Set_Net_Default(int sock);
NQ_API int Set_Net_Default_Block(int sock);

NQ_API int Get_Wired_Net(int sock, char* ip, char* mask, char* mac);
NQ_API int Get_Wired_Net_Block(int sock, char* ip, char* mask, char* mac);
NQ_API int Get_Wifi_Net(int sock, WiFi_Info* info);
NQ_API int Get_Wifi_Net_Block(int sock, WiFi_Info* info);
NQ_API int Get_Tool_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout);
NQ_API int Get_Tool_RS485_Mode_Block(int sock, int* mode, int* baudrate, int* modbus_timeout);
NQ_API int Get_Controller_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout);
NQ_API int Get_Controller_RS485_Mode_Block(int sock, int* mode, int* baudrate, int* modbus_timeout);

#endif  // NQ_NETWORK_H
