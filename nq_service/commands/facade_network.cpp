// The facade's network and communication settings.
#include "NQ_Service.h"
#include "commands/facade_support.h"

using nq::facade::with_record;

// Forwards wireless, serial and wired network settings to the calls without the Service_ prefix
// and returns their result unchanged. Names, passwords and addresses go in as const text pointers,
// and queries answer through the caller's buffers, ints or a WiFi_Info record. Changing a setting
// and saving device information are separate calls; no method here triggers the other.
int NQ_Service::Service_Set_WiFi_AP_Data(int sock, const char* wifi_name, const char* password) {
    return Set_WiFi_AP_Data(sock, wifi_name, password);
}
int NQ_Service::Service_Set_WiFI_STA_Data(int sock, const char* router_name, const char* password) {
    return Set_WiFI_STA_Data(sock, router_name, password);
}
int NQ_Service::Service_Set_USB_Data(int sock, int baudrate) { return Set_USB_Data(sock, baudrate); }
int NQ_Service::Service_Set_RS485(int sock, int baudrate) { return Set_RS485(sock, baudrate); }
// Takes the same three int outputs as Service_Get_Tool_RS485_Mode, so the two calls can share
// variables, but the second would overwrite the first one's values.
int NQ_Service::Service_Get_Controller_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout) {
    return Get_Controller_RS485_Mode(sock, mode, baudrate, modbus_timeout);
}
int NQ_Service::Service_Get_Tool_RS485_Mode(int sock, int* mode, int* baudrate, int* modbus_timeout) {
    return Get_Tool_RS485_Mode(sock, mode, baudrate, modbus_timeout);
}
int NQ_Service::Service_Set_Ethernet(int sock) { return Set_Ethernet(sock); }
int NQ_Service::Service_Set_High_Speed_Eth(int sock, uint8_t mode, bool block) {
    return Set_High_Speed_Eth(sock, mode, block);
}
int NQ_Service::Service_Set_High_Ethernet(int sock, const char* ip, const char* mask, const char* gateway) {
    return Set_High_Ethernet(sock, ip, mask, gateway);
}
// No buffer sizes are passed along, so each of the four char arrays must be large enough for its
// text, including the terminator.
int NQ_Service::Service_Get_High_Ethernet(int sock, char* ip, char* mask, char* gateway, char* mac) {
    return Get_High_Ethernet(sock, ip, mask, gateway, mac);
}
int NQ_Service::Service_Save_Device_Info_All(int sock) { return Save_Device_Info_All(sock); }
int NQ_Service::Service_Set_NetIP(int sock, const char* ip) { return Set_NetIP(sock, ip); }
// The third buffer receives the mac here, whereas in Service_Get_High_Ethernet the third is the
// gateway and mac is fourth.
int NQ_Service::Service_Get_Wired_Net(int sock, char* ip, char* mask, char* mac) {
    return Get_Wired_Net(sock, ip, mask, mac);
}
int NQ_Service::Service_Get_Wifi_Net(int sock, WiFi_Info* info) { return Get_Wifi_Net(sock, info); }
// Goes through with_record to reach the same Get_Wifi_Net call as the raw-pointer overload, so
// both fill a WiFi_Info the same way.
int NQ_Service::Service_Get_Wifi_Net(int sock, std::shared_ptr<WiFi_Info>& info) {
    return with_record(info, [&](WiFi_Info* w) { return Get_Wifi_Net(sock, w); });
}
int NQ_Service::Service_Set_Net_Default(int sock) { return Set_Net_Default(sock); }
