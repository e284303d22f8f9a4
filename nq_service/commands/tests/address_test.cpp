// Address texts: every call that takes an IPv4 address refuses any text but four
// decimal numbers 0..255 joined by dots with 19, before anything is sent.
#include <cstring>
#include <functional>
#include <string>

#include "nq_gen2.h"
#include "nq_modbus.h"
#include "nq_network.h"
#include "peripheral_fixture.h"

using namespace nq::test;

namespace {

using Addresses = Peripherals;

// Texts that are not one dotted IPv4 address; most of them a loose reader takes for one.
const char* const kRefused[] = {
    "127.0.0.010",  // octal to inet_addr: 127.0.0.8
    "127.0.0.01",  "127.1",       "2130706433",   "127.0.0.1 junk", "127.0.0.1\n", "",
    " 127.0.0.1",  "127.0.0.256", "127.0.0",      "127.0.0.1.",     "127..0.1",    "0x7f.0.0.1",
    "+127.0.0.1",  "127.0.0.-1",  "127.0.0.0001", "1.2.3.4.5",
};

Realtime_Push_Config push_to(const char* ip) {
    Realtime_Push_Config c{};
    c.enable = true;
    c.cycle = 2;
    c.port = 8089;
    c.force_coordinate = -1;
    c.joint_speed = c.lift_state = c.expand_state = c.arm_current_status = c.hand = c.aloha_state = -1;
    std::strncpy(c.ip, ip, sizeof(c.ip) - 1);
    return c;
}

TEST_F(Addresses, OnlyFourDecimalNumbersAreSent) {
    // Each row puts the text under test in one place of its request word.
    const struct {
        const char* what;
        const char* word;
        std::function<int(const char*)> call;
    } rows[] = {
        {"Set_NetIP", "set_NetIP", [&](const char* a) { return Set_NetIP(sock_, a); }},
        {"Set_NetIP_Block", "set_NetIP", [&](const char* a) { return Set_NetIP_Block(sock_, a); }},
        {"Set_Controller_IP_NC_E", "set_NetIP", [&](const char* a) { return Set_Controller_IP_NC_E(sock_, a); }},
        {"Set_High_Ethernet ip", "set_high_ethernet",
         [&](const char* a) { return Set_High_Ethernet(sock_, a, "255.255.255.0", "192.168.1.1"); }},
        {"Set_High_Ethernet mask", "set_high_ethernet",
         [&](const char* a) { return Set_High_Ethernet_Block(sock_, "192.168.1.18", a, "192.168.1.1"); }},
        {"Set_High_Ethernet gateway", "set_high_ethernet",
         [&](const char* a) { return Set_High_Ethernet(sock_, "192.168.1.18", "255.255.255.0", a); }},
        {"Set_Modbustcp_Mode", "set_modbustcp_mode",
         [&](const char* a) { return Set_Modbustcp_Mode(sock_, a, 502, 0); }},
        {"Set_Realtime_Push", "set_realtime_push", [&](const char* a) { return Set_Realtime_Push(sock_, push_to(a)); }},
    };
    for (const auto& row : rows) {
        const std::size_t before = sim_.requests(row.word).size();
        for (const char* text : kRefused) {
            // The push settings give no address of fewer than 7 or more than 15 characters.
            const std::size_t n = std::strlen(text);
            if (std::strcmp(row.word, "set_realtime_push") == 0 && (n < 7 || n > 15)) continue;
            EXPECT_EQ(row.call(text), NQ_ERR_ARGUMENT) << row.what << " \"" << text << "\"";
        }
        // The queue keeps its order: the first request of this word after the
        // refused texts is the good one's.
        (void)row.call("127.0.0.1");
        const auto sent = sim_.wait_request(row.word, kWait, before);
        ASSERT_TRUE(sent) << row.what;
        EXPECT_NE(sent->raw.find("\"127.0.0.1\""), std::string::npos) << row.what << ": " << sent->raw;
    }
}

TEST_F(Addresses, ArmSocketStartRefusesBeforeItConnects) {
    const int before = sim_.connections();
    for (const char* text : kRefused)
        EXPECT_EQ(Arm_Socket_Start(text, sim_.port(), 5000), NQ_ERR_ARGUMENT) << "\"" << text << "\"";
    // Connections are accepted in order: the good address's is the next one.
    const int good = Arm_Socket_Start("127.0.0.1", sim_.port(), 5000);
    ASSERT_TRUE(sim_.wait_connections(before + 1, kWait));
    EXPECT_EQ(sim_.connections(), before + 1);
    if (good >= 32) Arm_Socket_Close(good);
}

}  // namespace
