/*
 * Registers a handler for each network command on the simulator and keeps the settings they change
 * in a single Network record. Each handler captures the shared pointer to that record by value, so
 * the record lives until the last handler is gone. Setters overwrite members of Net and getters
 * build their JSON from the same members, under the record's mutex, so a set is visible to the
 * next get. The serial, Wi-Fi and "set_ethernet" setters go through one wrapper that gives no
 * answer.
 */
#include "sim_network.h"

#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

// The initial values double as the factory defaults, because "set_net_default" assigns a fresh
// Net. A member added here is reset along with the rest.
struct Net {
    std::string ip = "192.168.1.18";
    std::string mask = "255.255.255.0";
    std::string mac = "02:00:00:00:00:18";
    std::string high_ip = "192.168.100.18";
    std::string high_mask = "255.255.255.0";
    std::string high_gateway = "192.168.100.1";
    std::string high_mac = "02:00:00:00:01:18";
    int high_speed_mode = 0;
    // Wi-Fi: "ap" serves its own network, "sta" joins a router's.
    std::string wifi_mode = "ap";
    std::string ssid = "arm_ap";
    std::string password = "";
    std::string wifi_ip = "192.168.33.80";
    int channel = 6;
    int usb_baudrate = 460800;
    int controller_rs485_baudrate = 460800;
    int tool_rs485_baudrate = 115200;
    bool saved = false;
};

// The mutex sits beside Net and not inside it, so Net stays assignable and can be replaced whole
// while the lock is held.
struct Network {
    std::mutex mutex;
    Net now;
};

// The key is a parameter because the confirming member differs by command: "state", "model" or
// "status".
Reply ack(const Request& r, const char* key) { return JsonReply("command", r.command).flag(key, true).reply(); }

}  // namespace

void install_network(SimController& sim) {
    auto net = std::make_shared<Network>();
    // These settings are not answered; one with a number the controller cannot hold is dropped.
    auto setting = [net](void (*apply)(Net&, const Request&)) {
        // apply is a plain function pointer, so the lambdas passed in must capture nothing. They
        // reach the record through their Net& argument with the mutex already held, and must not
        // lock it again.
        return [net, apply](const Request& r) {
            // Checked before apply runs, so a dropped request changes nothing, not even its text
            // members.
            if (!Numbers(r).all().ok()) return no_answer();
            std::lock_guard<std::mutex> lock(net->mutex);
            apply(net->now, r);
            return no_answer();
        };
    };
    sim.on("set_wifi_ap", setting([](Net& n, const Request& r) {
               n.wifi_mode = "ap";
               n.ssid = text_member(r, "wifi_name");
               n.password = text_member(r, "password");
           }));
    // Writes the same ssid and password members as the access point setter, so the later of the
    // two commands decides what "get_wifi_net" reports.
    sim.on("set_wifi_sta", setting([](Net& n, const Request& r) {
               n.wifi_mode = "sta";
               n.ssid = text_member(r, "router_name");
               n.password = text_member(r, "password");
           }));
    sim.on("set_usb", setting([](Net& n, const Request& r) { n.usb_baudrate = Numbers(r).whole_or("baudrate", 0); }));
    sim.on("set_RS485",
           setting([](Net& n, const Request& r) { n.controller_rs485_baudrate = Numbers(r).whole_or("baudrate", 0); }));
    // Stores nothing: the wired address changes only through "set_NetIP" and "set_net_default".
    sim.on("set_ethernet", setting([](Net&, const Request&) {}));

    sim.on("set_high_speed_eth", [net](const Request& r) {
        Numbers n(r);
        const int mode = n.whole_or("mode", 0);
        std::lock_guard<std::mutex> lock(net->mutex);
        // A mode that fails the number check leaves the earlier one in place, and the reply
        // carries "set_state" false.
        if (n.ok()) net->now.high_speed_mode = mode;
        return JsonReply("command", r.command).flag("set_state", n.ok()).reply();
    });
    sim.on("set_high_ethernet", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        net->now.high_ip = text_member(r, "ip");
        net->now.high_mask = text_member(r, "mask");
        net->now.high_gateway = text_member(r, "gateway");
        return ack(r, "state");
    });
    sim.on("get_high_ethernet", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        const Net& n = net->now;
        return JsonReply("command", r.command)
            .text("ip", n.high_ip)
            .text("mask", n.high_mask)
            .text("gateway", n.high_gateway)
            .text("mac", n.high_mac)
            .reply();
    });
    sim.on("save_device_info_all", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        net->now.saved = true;
        return ack(r, "model");
    });
    sim.on("set_NetIP", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        net->now.ip = text_member(r, "ip");
        return ack(r, "status");
    });
    sim.on("set_net_default", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        net->now = Net{};
        // Both generations' parsers read this reply, each its own member.
        return JsonReply("command", r.command).flag("net_default_state", true).flag("status", true).reply();
    });
    sim.on("get_wired_net", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        const Net& n = net->now;
        return JsonReply("command", r.command).text("ip", n.ip).text("mask", n.mask).text("mac", n.mac).reply();
    });
    sim.on("get_wifi_net", [net](const Request& r) {
        std::lock_guard<std::mutex> lock(net->mutex);
        const Net& n = net->now;
        return JsonReply("command", r.command)
            .text("ip", n.wifi_ip)
            .text("mask", "255.255.255.0")
            .text("mac", "02:00:00:00:02:18")
            .text("mode", n.wifi_mode)
            .text("ssid", n.ssid)
            .text("password", n.password)
            .number("channel", n.channel)
            .reply();
    });
    using Rs485 = std::tuple<const char*, const char*, int Net::*>;
    for (const auto& [word, mode_key, rate] :
         {Rs485{"get_controller_RS485_mode", "controller_RS485_mode", &Net::controller_rs485_baudrate},
          Rs485{"get_tool_RS485_mode", "tool_RS485_mode", &Net::tool_rs485_baudrate}}) {
        // The init-captures copy the loop's values into the handler, which runs long after the
        // loop's tuples are gone. The member pointer picks the port's rate at call time: the tool
        // entry reads 115200 by default, and "set_RS485" changes only the controller's.
        sim.on(word, [net, mode_key = mode_key, rate = rate](const Request& r) {
            std::lock_guard<std::mutex> lock(net->mutex);
            return JsonReply("command", r.command)
                .number(mode_key, 0)
                .number("baudrate", net->now.*rate)
                .number("modbus_timeout", 0)
                .reply();
        });
    }
}

}  // namespace nq::sim
