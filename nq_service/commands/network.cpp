// Network and communication settings and their read-back.
#include <cstring>

#include "commands/family.h"
#include "commands/shapes.h"
#include "nq_network.h"

using namespace nq::cmd;

namespace {

// The high-speed port switches its link; the caller gets it back settled.
constexpr int kHighSpeedEthSettleMs = 1000;

// The access point and station commands name the network under different keys, "wifi_name" and
// "router_name", so the caller supplies the key; "password" is the same for both.
Request wifi(const char* word, const char* name_key, const char* name, const char* password) {
    Request r(word);
    r.text(name_key, name).text("password", password);
    return r;
}

// Only the command word tells the USB port from RS485. The rate is passed on as given:
// Set_RS485(sock, 115200) sends "set_RS485" with "baudrate" 115200.
Request baudrate(const char* word, int rate) {
    Request r(word);
    r.integer("baudrate", rate);
    return r;
}

// Both the acknowledged and the send-only form build their request here, so the two send the same
// members.
Request high_speed_eth(uint8_t mode) {
    Request r("set_high_speed_eth");
    r.integer("mode", mode);
    return r;
}

Request high_ethernet(const char* ip, const char* mask, const char* gateway) {
    Request r("set_high_ethernet");
    r.address("ip", ip).address("mask", mask).address("gateway", gateway);
    return r;
}

// RS485 settings of the tool or the controller.
Status rs485_query(int sock, Reply_Slot_Of<Slot_RS485_Mode> (&slots)[NQ_MAX_CONNECTIONS], const char* word, int* mode,
                   int* rate, int* modbus_timeout) {
    // A null output returns before the query is sent. The outputs are written only inside the
    // lambda, so a query that ends without calling it leaves the caller's values unchanged.
    if (Status st = need(mode, rate, modbus_timeout)) return st;
    return query(
        sock, slots, Request(word),
        [&](const Slot_RS485_Mode& s, const Conn&) {
            *mode = s.mode;
            *rate = s.baudrate;
            *modbus_timeout = s.modbus_timeout;
        },
        Take::consume_clear);
}

}  // namespace

int Set_WiFi_AP_Data_Blcok(int sock, const char* wifi_name, const char* password) {
    // Goes out through send_only although the block flag is absent: no reply slot is named, so the
    // result does not tell whether the controller applied the setting. The station, USB, RS485 and
    // set_ethernet commands work the same way.
    return send_only(sock, wifi("set_wifi_ap", "wifi_name", wifi_name, password));
}
int Set_WiFi_AP_Data(int sock, const char* wifi_name, const char* password) {
    return ask(
        sock, [&] { return Set_WiFi_AP_Data_Blcok(sock, wifi_name, password); }, wifi_name, password);
}

int Set_WiFI_STA_Data_Block(int sock, const char* router_name, const char* password) {
    return send_only(sock, wifi("set_wifi_sta", "router_name", router_name, password));
}
int Set_WiFI_STA_Data(int sock, const char* router_name, const char* password) {
    return ask(
        sock, [&] { return Set_WiFI_STA_Data_Block(sock, router_name, password); }, router_name, password);
}

int Set_USB_Data_Block(int sock, int rate) { return send_only(sock, baudrate("set_usb", rate)); }
int Set_USB_Data(int sock, int rate) {
    return ask(sock, [&] { return Set_USB_Data_Block(sock, rate); });
}

int Set_RS485_Block(int sock, int rate) { return send_only(sock, baudrate("set_RS485", rate)); }
int Set_RS485(int sock, int rate) {
    return ask(sock, [&] { return Set_RS485_Block(sock, rate); });
}

int Set_Ethernet_Block(int sock) { return send_only(sock, Request("set_ethernet")); }
int Set_Ethernet(int sock) {
    return ask(sock, [&] { return Set_Ethernet_Block(sock); });
}

// Waits for the acknowledgement only. The settling time is added by Set_High_Speed_Eth, so a
// direct caller of this form gets control back without it.
int Set_High_Speed_Eth_Block(int sock, uint8_t mode) { return ack(sock, Set_High_Speed_Eth_Cmd, high_speed_eth(mode)); }
int Set_High_Speed_Eth_NonBlock(int sock, uint8_t mode) { return send_only(sock, high_speed_eth(mode)); }
int Set_High_Speed_Eth(int sock, uint8_t mode, bool block) {
    return either(
        sock, block,
        [&] { return settled(kHighSpeedEthSettleMs, [&] { return Set_High_Speed_Eth_Block(sock, mode); }); },
        [&] { return Set_High_Speed_Eth_NonBlock(sock, mode); });
}

int Set_High_Ethernet_Block(int sock, const char* ip, const char* mask, const char* gateway) {
    // Unlike the Wi-Fi and baud rate settings, this one is acknowledged in its own slot, so a
    // result comes back from the controller.
    return ack(sock, Set_High_Ethernet_Cmd, high_ethernet(ip, mask, gateway));
}
int Set_High_Ethernet(int sock, const char* ip, const char* mask, const char* gateway) {
    return ask(
        sock, [&] { return Set_High_Ethernet_Block(sock, ip, mask, gateway); }, ip, mask, gateway);
}

int Get_High_Ethernet_Block(int sock, char* ip, char* mask, char* gateway, char* mac) {
    // This form can be called directly, so it checks the outputs itself even though
    // Get_High_Ethernet also hands the same pointers to ask().
    if (Status st = need(ip, mask, gateway, mac)) return st;
    return query(
        sock, Get_High_Ethernet_Cmd, Request("get_high_ethernet"),
        [&](const Slot_High_Ethernet& s, const Conn&) {
            // The char pointers carry no length. Each caller buffer must be large enough for the
            // matching text field of Slot_High_Ethernet.
            copy_text(ip, s.ip);
            copy_text(mask, s.mask);
            copy_text(gateway, s.gateway);
            copy_text(mac, s.mac);
        },
        Take::consume_clear);
}
int Get_High_Ethernet(int sock, char* ip, char* mask, char* gateway, char* mac) {
    return ask(
        sock, [&] { return Get_High_Ethernet_Block(sock, ip, mask, gateway, mac); }, ip, mask, gateway, mac);
}

int Save_Device_Info_All_Block(int sock) {
    return ack(sock, Save_Device_Info_All_Cmd, Request("save_device_info_all"));
}
int Save_Device_Info_All(int sock) {
    return ask(sock, [&] { return Save_Device_Info_All_Block(sock); });
}

int Set_NetIP_Block(int sock, const char* ip) {
    // Takes a single address, where set_high_ethernet also sends a mask and a gateway. The request
    // is a named object, so it is moved into ack() once complete.
    Request r("set_NetIP");
    r.address("ip", ip);
    return ack(sock, Set_NetIP_Cmd, std::move(r));
}
int Set_NetIP(int sock, const char* ip) {
    return ask(
        sock, [&] { return Set_NetIP_Block(sock, ip); }, ip);
}

int Set_Net_Default_Block(int sock) { return ack(sock, Set_Net_Default_Cmd, Request("set_net_default")); }
int Set_Net_Default(int sock) {
    return ask(sock, [&] { return Set_Net_Default_Block(sock); });
}

int Get_Wired_Net_Block(int sock, char* ip, char* mask, char* mac) {
    if (Status st = need(ip, mask, mac)) return st;
    return query(
        sock, Get_Wired_Net_Cmd, Request("get_wired_net"),
        [&](const Slot_Wired_Net& s, const Conn&) {
            // As with the high-speed port, the buffers must fit the record's fields. There is no
            // gateway among the outputs of this query.
            copy_text(ip, s.ip);
            copy_text(mask, s.mask);
            copy_text(mac, s.mac);
        },
        Take::consume_clear);
}
int Get_Wired_Net(int sock, char* ip, char* mask, char* mac) {
    return ask(
        sock, [&] { return Get_Wired_Net_Block(sock, ip, mask, mac); }, ip, mask, mac);
}

// The record carries the access point's password: it goes to the caller and
// the slot is cleared behind it.
int Get_Wifi_Net_Block(int sock, WiFi_Info* info) {
    if (Status st = need(info)) return st;
    return query(
        sock, Get_Wifi_Net_Cmd, Request("get_wifi_net"),
        [&](const WiFi_Info& w, const Conn&) {
            // WiFi_Info is both the slot's record type and the caller's struct, yet it is copied
            // field by field. A field added to WiFi_Info reaches the caller only if it is also
            // copied here; until then the caller's old value stays in it.
            info->channel = w.channel;
            copy_text(info->ip, w.ip);
            copy_text(info->mask, w.mask);
            copy_text(info->mac, w.mac);
            copy_text(info->mode, w.mode);
            copy_text(info->ssid, w.ssid);
            copy_text(info->password, w.password);
        },
        Take::consume_clear);
}
int Get_Wifi_Net(int sock, WiFi_Info* info) {
    return ask(
        sock, [&] { return Get_Wifi_Net_Block(sock, info); }, info);
}

int Get_Tool_RS485_Mode_Block(int sock, int* mode, int* rate, int* modbus_timeout) {
    // Tool and controller share rs485_query but pass separate slot arrays, so an answer about one
    // is not read as the other's. The command word and the slot array must be changed together.
    return rs485_query(sock, Get_Tool_RS485_Cmd, "get_tool_RS485_mode", mode, rate, modbus_timeout);
}
int Get_Tool_RS485_Mode(int sock, int* mode, int* rate, int* modbus_timeout) {
    return ask(
        sock, [&] { return Get_Tool_RS485_Mode_Block(sock, mode, rate, modbus_timeout); }, mode, rate, modbus_timeout);
}

int Get_Controller_RS485_Mode_Block(int sock, int* mode, int* rate, int* modbus_timeout) {
    return rs485_query(sock, Get_Controller_RS485_Cmd, "get_controller_RS485_mode", mode, rate, modbus_timeout);
}
int Get_Controller_RS485_Mode(int sock, int* mode, int* rate, int* modbus_timeout) {
    return ask(
        sock, [&] { return Get_Controller_RS485_Mode_Block(sock, mode, rate, modbus_timeout); }, mode, rate,
        modbus_timeout);
}
