// Network settings: requests on the wire, read-back through the simulated
// controller, guards, and the Wi-Fi password kept out of every printed line.
#include <chrono>
#include <cstring>

#include "nq_network.h"
#include "peripheral_fixture.h"

using namespace nq::test;

namespace {

using Network = Peripherals;

TEST_F(Network, RequestsOnTheWire) {
    // The read commands need somewhere to write, but their results are not looked at in this test;
    // only the request text counts.
    char ip[20], mask[20], gateway[20], mac[20];
    WiFi_Info wifi{};
    int mode = 0, rate = 0, timeout = 0;
    // Each row pairs a call with its command word and the full request text. The first password
    // contains a quotation mark, which must reach the wire escaped so that the request stays valid
    // JSON.
    const WireRow rows[] = {
        {"set_wifi_ap", [](int s) { return Set_WiFi_AP_Data(s, "arm_ap", "pa\"ss"); },
         request("set_wifi_ap", {text_member("wifi_name", "arm_ap"), text_member("password", "pa\\\"ss")})},
        {"set_wifi_sta", [](int s) { return Set_WiFI_STA_Data_Block(s, "lab", "pw"); },
         request("set_wifi_sta", {text_member("router_name", "lab"), text_member("password", "pw")})},
        {"set_usb", [](int s) { return Set_USB_Data(s, 115200); }, request("set_usb", {member("baudrate", 115200)})},
        {"set_RS485", [](int s) { return Set_RS485(s, 9600); }, request("set_RS485", {member("baudrate", 9600)})},
        {"set_ethernet", [](int s) { return Set_Ethernet(s); }, request("set_ethernet")},
        {"set_high_speed_eth", [](int s) { return Set_High_Speed_Eth(s, 1, false); },
         request("set_high_speed_eth", {member("mode", 1)})},
        {"set_high_ethernet", [](int s) { return Set_High_Ethernet(s, "10.0.0.2", "255.0.0.0", "10.0.0.1"); },
         request("set_high_ethernet", {text_member("ip", "10.0.0.2"), text_member("mask", "255.0.0.0"),
                                       text_member("gateway", "10.0.0.1")})},
        {"get_high_ethernet", [&](int s) { return Get_High_Ethernet(s, ip, mask, gateway, mac); },
         request("get_high_ethernet")},
        {"save_device_info_all", [](int s) { return Save_Device_Info_All(s); }, request("save_device_info_all")},
        {"set_NetIP", [](int s) { return Set_NetIP(s, "192.168.1.50"); },
         request("set_NetIP", {text_member("ip", "192.168.1.50")})},
        {"get_wired_net", [&](int s) { return Get_Wired_Net(s, ip, mask, mac); }, request("get_wired_net")},
        {"get_wifi_net", [&](int s) { return Get_Wifi_Net(s, &wifi); }, request("get_wifi_net")},
        {"get_tool_RS485_mode", [&](int s) { return Get_Tool_RS485_Mode(s, &mode, &rate, &timeout); },
         request("get_tool_RS485_mode")},
        {"get_controller_RS485_mode", [&](int s) { return Get_Controller_RS485_Mode(s, &mode, &rate, &timeout); },
         request("get_controller_RS485_mode")},
        {"set_net_default", [](int s) { return Set_Net_Default(s); }, request("set_net_default")},
    };
    // The rows hold references to the local buffers above, so they have to be run before this
    // function returns.
    expect_wire(rows);
}

// The simulated controller remembers what it is told, so the steps depend on their order: each
// setting is written first and then read back through a separate command.
TEST_F(Network, SettingsReadBack) {
    ASSERT_EQ(Set_NetIP(sock_, "192.168.1.50"), NQ_OK);
    char ip[20] = {}, mask[20] = {}, gateway[20] = {}, mac[20] = {};
    ASSERT_EQ(Get_Wired_Net(sock_, ip, mask, mac), NQ_OK);
    EXPECT_STREQ(ip, "192.168.1.50");
    EXPECT_STREQ(mask, "255.255.255.0");

    ASSERT_EQ(Set_High_Ethernet(sock_, "10.0.0.2", "255.0.0.0", "10.0.0.1"), NQ_OK);
    ASSERT_EQ(Get_High_Ethernet(sock_, ip, mask, gateway, mac), NQ_OK);
    EXPECT_STREQ(ip, "10.0.0.2");
    EXPECT_STREQ(gateway, "10.0.0.1");
    EXPECT_STREQ(mac, "02:00:00:00:01:18");

    // The call returns without confirmation. The read that follows travels on the same connection
    // behind it, so it already finds the new name and password.
    ASSERT_EQ(Set_WiFi_AP_Data(sock_, "arm_ap2", "s3cret"), NQ_OK);  // no answer awaited
    WiFi_Info wifi{};
    ASSERT_EQ(Get_Wifi_Net(sock_, &wifi), NQ_OK);
    EXPECT_STREQ(wifi.ssid, "arm_ap2");
    EXPECT_STREQ(wifi.password, "s3cret");
    EXPECT_STREQ(wifi.mode, "ap");
    EXPECT_EQ(wifi.channel, 6);

    int mode = -1, rate = 0, timeout = -1;
    // Set_RS485 acts on the controller's port, so the rate is read back with the controller query
    // and not with the tool one.
    ASSERT_EQ(Set_RS485(sock_, 9600), NQ_OK);
    ASSERT_EQ(Get_Controller_RS485_Mode(sock_, &mode, &rate, &timeout), NQ_OK);
    EXPECT_EQ(rate, 9600);

    EXPECT_EQ(Save_Device_Info_All(sock_), NQ_OK);
    ASSERT_EQ(Set_Net_Default(sock_), NQ_OK);
    ASSERT_EQ(Get_Wired_Net(sock_, ip, mask, mac), NQ_OK);
    EXPECT_STREQ(ip, "192.168.1.18");
}

// The high-speed port is given time to settle after its answer, whatever it is.
TEST_F(Network, HighSpeedEthernetSettlesAfterItsAnswer) {
    // The clock starts before the call, so the measured time covers both the answer and the pause
    // of at least one second after it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Set_High_Speed_Eth(sock_, 1, true), NQ_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // Replaces the simulator's normal answer with a refusal, which must come back as 1 even though
    // the call still goes through the settling step.
    sim_.on("set_high_speed_eth", nq::sim::answer("{\"command\":\"set_high_speed_eth\",\"set_state\":false}"));
    EXPECT_EQ(Set_High_Speed_Eth(sock_, 0, true), 1);
}

TEST_F(Network, RefusedBeforeAnythingIsSent) {
    char ip[20], mask[20];
    WiFi_Info wifi{};
    // With 300 characters the name does not fit, and the call must fail as a bad argument; a
    // request with a shortened name would configure the wrong network.
    const std::string long_name(300, 'n');
    // Apart from the one fault named in its text, each row passes usable arguments, so the status
    // can be traced to that fault.
    const struct {
        const char* what;
        std::function<int()> call;
        int status;
    } rows[] = {
        {"null password", [&] { return Set_WiFi_AP_Data(sock_, "ap", nullptr); }, NQ_ERR_ARGUMENT},
        {"null router", [&] { return Set_WiFI_STA_Data(sock_, nullptr, "pw"); }, NQ_ERR_ARGUMENT},
        {"null mac", [&] { return Get_Wired_Net(sock_, ip, mask, nullptr); }, NQ_ERR_ARGUMENT},
        {"null mac, send-and-wait form", [&] { return Get_Wired_Net_Block(sock_, ip, mask, nullptr); },
         NQ_ERR_ARGUMENT},
        {"null address", [&] { return Set_NetIP(sock_, nullptr); }, NQ_ERR_ARGUMENT},
        {"null record", [&] { return Get_Wifi_Net(sock_, nullptr); }, NQ_ERR_ARGUMENT},
        {"null gateway", [&] { return Set_High_Ethernet(sock_, "1.2.3.4", "255.0.0.0", nullptr); }, NQ_ERR_ARGUMENT},
        {"name too long for the request", [&] { return Set_WiFi_AP_Data(sock_, long_name.c_str(), "pw"); },
         NQ_ERR_ARGUMENT},
        {"unknown socket", [&] { return Get_Wifi_Net(kStranger, &wifi); }, NQ_ERR_NO_CONNECTION},
    };
    for (const auto& row : rows) {
        // Counted anew for each row, so a request that slips out is blamed on the call that sent
        // it.
        const std::size_t before = sim_.requests().size();
        EXPECT_EQ(row.call(), row.status) << row.what;
        EXPECT_TRUE(nothing_sent_after(before)) << row.what;
    }
    // Marks a file transfer as running until the end of the scope. The arguments below are valid,
    // so the transfer is the one reason left for refusing them.
    UploadRunning upload;
    const std::size_t before = sim_.requests().size();
    EXPECT_EQ(Set_WiFi_AP_Data(sock_, "ap", "pw"), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Set_High_Speed_Eth(sock_, 1, true), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Get_Wifi_Net(sock_, &wifi), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Set_Net_Default(sock_), NQ_ERR_FILE_TRANSFER);
    EXPECT_TRUE(nothing_sent_after(before));
}

// The access point's password reaches the caller and is printed nowhere, even
// when the reply that carries it is malformed.
TEST_F(Network, WifiPasswordIsNeverPrinted) {
    // An unusual text, so that finding it in the captured output cannot be a coincidence.
    const char* password = "Pw-4f9c2e7a";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Set_WiFi_AP_Data(sock_, "arm_ap", password), NQ_OK);
    WiFi_Info wifi{};
    // The status is kept and checked after the capture has ended, because a failure message
    // printed now would go into the captured text.
    const int good = Get_Wifi_Net(sock_, &wifi);
    WiFi_Info left{};
    (void)nq::slot::peek(Get_Wifi_Net_Cmd, idx_, &left);  // the reply record is cleared behind the caller
    // Get_Wifi_Net has copied the password to the caller by now, so the copy in the reply slot
    // must already be wiped.
    EXPECT_STREQ(left.password, "");
    // The ssid is a number where text is expected, so parsing fails while the line still carries
    // the real password. An error message that quoted the line would give it away.
    sim_.on("get_wifi_net", nq::sim::answer(std::string("{\"command\":\"get_wifi_net\",\"password\":\"") + password +
                                            "\",\"ssid\":5}"));
    WiFi_Info bad{};
    const int malformed = Get_Wifi_Net(sock_, &bad);
    // Both streams are joined so that one search covers them; this also ends the capture before
    // the remaining checks report.
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(good, NQ_OK);
    EXPECT_STREQ(wifi.password, password);
    EXPECT_NE(malformed, NQ_OK);
    EXPECT_EQ(out.find(password), std::string::npos) << out;
}

// A reply that never comes leaves the caller's record as it was: no earlier
// reply's data is handed out again.
TEST_F(Network, LostWifiReplyHandsOutNothing) {
    // The first read must succeed, so that a real password has passed through the reply slot
    // before the answers stop.
    ASSERT_EQ(Set_WiFi_AP_Data(sock_, "arm_ap", "first"), NQ_OK);
    WiFi_Info wifi{};
    ASSERT_EQ(Get_Wifi_Net(sock_, &wifi), NQ_OK);
    sim_.on("get_wifi_net", nq::sim::no_answer());
    // Starts out empty, so any text found in it after the timeout could only be left over from the
    // first reply.
    WiFi_Info second{};
    EXPECT_EQ(Get_Wifi_Net(sock_, &second), NQ_ERR_TIMEOUT);
    EXPECT_STREQ(second.password, "");
    EXPECT_STREQ(second.ssid, "");
}

}  // namespace
