// The facade's network, I/O and Modbus methods send what their plain
// functions send and return what they return, the overloads that take one
// int more included.
#include <memory>

#include "NQ_Service.h"
#include "peripheral_fixture.h"

using namespace nq::test;

namespace {

// Compares each facade method with the plain function it stands for, by running both against the
// same simulated peripherals and matching the request text and the returned status. No expected
// text is written down here, so a change to a command's format needs no edit as long as both sides
// change together. A second test covers the shared-pointer Wi-Fi read, which has an empty pointer
// to refuse.
class FacadePeripherals : public Peripherals {
protected:
    void SetUp() override {
        Peripherals::SetUp();
        // Done before the test body so that the coil and register rows find the Modbus mode
        // already set. A fatal failure in SetUp makes GoogleTest skip the body, so a bad set-up
        // does not show up as many failing rows.
        ASSERT_EQ(Set_Modbus_Mode(sock_, 1, 115200, 5, true), NQ_OK);
    }
    NQ_Service service_;
};

TEST_F(FacadePeripherals, MethodsMatchTheirPlainFunctions) {
    char ip[20], mask[20], mac[20];
    WiFi_Info wifi{};
    uint8_t state = 0, mode = 0, speed = 0, speed_mode = 0;
    int digital[4], data[16];
    float analog[4];
    // Both calls of a row send these same bytes, so a difference in the request text can only come
    // from the method.
    unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    NQ_Service& f = service_;
    // Each row pairs a method with its plain function on equal arguments. Where the method takes
    // one int more, that int is an odd value such as 777, -5 or 99 that the plain call lacks, so
    // equal texts show that it never reaches the wire.
    const struct {
        const char* word;
        std::function<int(int)> method;
        std::function<int(int)> plain;
    } rows[] = {
        {"set_wifi_sta", [&](int s) { return f.Service_Set_WiFI_STA_Data(s, "lab", "pw"); },
         [](int s) { return Set_WiFI_STA_Data(s, "lab", "pw"); }},
        {"set_high_speed_eth", [&](int s) { return f.Service_Set_High_Speed_Eth(s, 2, false); },
         [](int s) { return Set_High_Speed_Eth(s, 2, false); }},
        {"set_NetIP", [&](int s) { return f.Service_Set_NetIP(s, "10.1.1.1"); },
         [](int s) { return Set_NetIP(s, "10.1.1.1"); }},
        {"get_wired_net", [&](int s) { return f.Service_Get_Wired_Net(s, ip, mask, mac); },
         [&](int s) { return Get_Wired_Net(s, ip, mask, mac); }},
        {"get_wifi_net", [&](int s) { return f.Service_Get_Wifi_Net(s, &wifi); },
         [&](int s) { return Get_Wifi_Net(s, &wifi); }},
        {"set_AO_state", [&](int s) { return f.Service_Set_AO_State(s, 2, 1.25f, true); },
         [](int s) { return Set_AO_State(s, 2, 1.25f, true); }},
        {"set_IO_mode", [&](int s) { return f.Service_Set_IO_Mode_With_RealtimeSpeed(s, 1, 14, 9, 2); },
         [](int s) { return Set_IO_Mode_With_RealtimeSpeed(s, 1, 14, 9, 2); }},
        {"get_IO_state",
         [&](int s) { return f.Service_Get_IO_State_With_RealtimeSpeed(s, 1, &state, &mode, &speed, &speed_mode); },
         [&](int s) { return Get_IO_State_With_RealtimeSpeed(s, 1, &state, &mode, &speed, &speed_mode); }},
        {"get_IO_output", [&](int s) { return f.Service_Get_IO_Output(s, digital, analog); },
         [&](int s) { return Get_IO_Output(s, digital, analog); }},
        {"set_DO_state", [&](int s) { return f.Service_Set_DO_State(s, 9, true, true); },
         [](int s) { return Set_DO_State(s, 9, true, true); }},
        {"write_coils", [&](int s) { return f.Service_Write_Coils(s, 1, 0, 12, bytes, 777, 2, true); },
         [&](int s) { return Write_Coils(s, 1, 0, 12, bytes, 2, true); }},
        {"write_registers", [&](int s) { return f.Service_Write_Registers(s, 1, 0, 2, bytes, -5, 1, true); },
         [&](int s) { return Write_Registers(s, 1, 0, 2, bytes, 1, true); }},
        {"write_registers", [&](int s) { return f.Service_Write_Registers(s, 1, 0, 2, bytes, 1, false); },
         [&](int s) { return Write_Registers(s, 1, 0, 2, bytes, 1, false); }},
        {"read_multiple_coils", [&](int s) { return f.Service_Get_Read_Multiple_Coils(s, 1, 0, 12, 2, data, 99); },
         [&](int s) { return Get_Read_Multiple_Coils(s, 1, 0, 12, 2, data); }},
        {"read_multiple_holding_registers",
         [&](int s) { return f.Service_Read_Multiple_Holding_Registers(s, 1, 0, 2, 1, data, 3); },
         [&](int s) { return Read_Multiple_Holding_Registers(s, 1, 0, 2, 1, data); }},
        {"read_multiple_input_registers",
         [&](int s) { return f.Service_Read_Multiple_Input_Registers(s, 1, 0, 2, 7, data, 3); },
         [&](int s) { return Read_Multiple_Input_Registers(s, 1, 0, 2, 7, data); }},
        {"write_single_coil", [&](int s) { return f.Service_Write_Single_Coil(s, 1, 3, -1, 1, true); },
         [](int s) { return Write_Single_Coil(s, 1, 3, -1, 1, true); }},
        {"set_modbustcp_mode", [&](int s) { return f.Service_Set_Modbustcp_Mode(s, "10.0.0.9", 502, 50); },
         [](int s) { return Set_Modbustcp_Mode(s, "10.0.0.9", 502, 50); }},
    };
    for (const auto& row : rows) {
        // The two start values differ, so if neither call ran, the comparison of statuses would
        // fail instead of matching by accident.
        int by_method = -100, by_plain = -200;
        const std::string method_text = sent_by(row.word, [&] { by_method = row.method(sock_); });
        const std::string plain_text = sent_by(row.word, [&] { by_plain = row.plain(sock_); });
        // Two empty texts would compare equal, so the method must first be shown to have sent
        // something.
        EXPECT_FALSE(method_text.empty()) << row.word;
        EXPECT_EQ(method_text, plain_text) << row.word;
        // Just equality is asked for, not success: a command that the simulated controller refuses
        // still passes when both sides report the same refusal.
        EXPECT_EQ(by_method, by_plain) << row.word;
    }
    // Statuses the library finds itself come through as they are.
    EXPECT_EQ(f.Service_Get_Read_Coils(sock_, 1, 0, 1, 1, nullptr), NQ_ERR_ARGUMENT);
    EXPECT_EQ(f.Service_Get_IO_State(sock_, 1, &state, nullptr), NQ_ERR_ARGUMENT);
}

TEST_F(FacadePeripherals, WifiRecordThroughASharedPointer) {
    // Stores the name and password that the read below has to bring back, so the values checked
    // have gone to the simulator and returned.
    ASSERT_EQ(service_.Service_Set_WiFi_AP_Data(sock_, "arm_ap3", "k3y"), NQ_OK);
    auto wifi = std::make_shared<WiFi_Info>();
    ASSERT_EQ(service_.Service_Get_Wifi_Net(sock_, wifi), NQ_OK);
    EXPECT_STREQ(wifi->ssid, "arm_ap3");
    EXPECT_STREQ(wifi->password, "k3y");
    std::shared_ptr<WiFi_Info> empty;
    // Counted after the successful read, so a request sent for the empty pointer would stand out.
    const std::size_t before = sim_.requests().size();
    EXPECT_EQ(service_.Service_Get_Wifi_Net(sock_, empty), NQ_ERR_ARGUMENT);
    EXPECT_TRUE(nothing_sent_after(before));
}

}  // namespace
