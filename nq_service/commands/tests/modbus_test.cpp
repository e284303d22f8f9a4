// Modbus: requests on the wire, round trips over the simulated bus, replies
// longer than the caller asked for or malformed, writes too big to send.
#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <vector>

#include "nq_modbus.h"
#include "peripheral_fixture.h"

using namespace nq::test;

namespace {

class Modbus : public Peripherals {
protected:
    void SetUp() override {
        Peripherals::SetUp();
        // Every test here starts with port 1 open and a bus time limit of 500, derived from the 5.
        // The round trips need the open bus; after a close, reads fail with 1.
        ASSERT_EQ(Set_Modbus_Mode(sock_, 1, 115200, 5, true), NQ_OK);
    }
    // Values are passed as ready JSON text, so a number and an array such as [18, 52] both go in
    // unquoted. The pairs keep their order, which the wire comparison depends on.
    std::string modbus(const std::string& word, const std::vector<std::pair<const char*, std::string>>& values) {
        std::vector<std::string> members;
        for (const auto& [k, v] : values) members.push_back(member(k, v));
        return request(word, members);
    }
};

TEST_F(Modbus, RequestsOnTheWire) {
    int data[16] = {};
    // In decimal the bytes are 18, 52, 255 and 1. Coils take one byte per eight, rounded up: 8
    // coils send 18, 9 and 16 send two bytes, 17 send three. Registers take two bytes each, so 2
    // registers send all four.
    unsigned char bytes[4] = {0x12, 0x34, 0xFF, 0x01};
    // The lambdas hold data and bytes by reference, so the rows are usable only inside this test.
    // Calls ending in NonBlock must produce the same command word as the plain form, and reads of
    // a single register carry no num.
    const WireRow rows[] = {
        {"set_modbus_mode", [](int s) { return Set_Modbus_Mode(s, 1, 9600, 20, false); },
         modbus("set_modbus_mode", {{"port", "1"}, {"baudrate", "9600"}, {"timeout", "20"}})},
        {"read_coils", [&](int s) { return Get_Read_Coils(s, 1, 0, 8, 1, data); },
         modbus("read_coils", {{"port", "1"}, {"address", "0"}, {"num", "8"}, {"device", "1"}})},
        {"read_multiple_coils", [&](int s) { return Get_Read_Multiple_Coils(s, 1, 8, 16, 2, data); },
         modbus("read_multiple_coils", {{"port", "1"}, {"address", "8"}, {"num", "16"}, {"device", "2"}})},
        {"read_input_status", [&](int s) { return Get_Read_Input_Status(s, 1, 3, 4, 1, data); },
         modbus("read_input_status", {{"port", "1"}, {"address", "3"}, {"num", "4"}, {"device", "1"}})},
        {"read_holding_registers", [&](int s) { return Get_Read_Holding_Registers(s, 1, 7, 1, data); },
         modbus("read_holding_registers", {{"port", "1"}, {"address", "7"}, {"device", "1"}})},
        {"read_input_registers", [&](int s) { return Get_Read_Input_Registers(s, 1, 7, 2, data); },
         modbus("read_input_registers", {{"port", "1"}, {"address", "7"}, {"device", "2"}})},
        {"read_multiple_holding_registers", [&](int s) { return Read_Multiple_Holding_Registers(s, 1, 0, 4, 1, data); },
         modbus("read_multiple_holding_registers", {{"port", "1"}, {"address", "0"}, {"num", "4"}, {"device", "1"}})},
        {"read_multiple_input_registers", [&](int s) { return Read_Multiple_Input_Registers(s, 1, 2, 3, 1, data); },
         modbus("read_multiple_input_registers", {{"port", "1"}, {"address", "2"}, {"num", "3"}, {"device", "1"}})},
        // A short is sent sign-extended.
        {"write_single_coil", [](int s) { return Write_Single_Coil(s, 1, 5, -1, 1, false); },
         modbus("write_single_coil", {{"port", "1"}, {"address", "5"}, {"data", "-1"}, {"device", "1"}})},
        {"write_single_register", [](int s) { return Write_Single_Register(s, 1, 6, -2, 1, false); },
         modbus("write_single_register", {{"port", "1"}, {"address", "6"}, {"data", "-2"}, {"device", "1"}})},
        // Up to eight coils are one number, more an array of their bytes.
        {"write_coils", [&](int s) { return Write_Coils(s, 1, 0, 8, bytes, 1, false); },
         modbus("write_coils", {{"port", "1"}, {"address", "0"}, {"num", "8"}, {"data", "18"}, {"device", "1"}})},
        {"write_coils", [&](int s) { return Write_Coils_NonBlock(s, 1, 0, 9, bytes, 1); },
         modbus("write_coils", {{"port", "1"}, {"address", "0"}, {"num", "9"}, {"data", "[18, 52]"}, {"device", "1"}})},
        {"write_coils", [&](int s) { return Write_Coils(s, 1, 0, 16, bytes, 1, false); },
         modbus("write_coils",
                {{"port", "1"}, {"address", "0"}, {"num", "16"}, {"data", "[18, 52]"}, {"device", "1"}})},
        {"write_coils", [&](int s) { return Write_Coils(s, 1, 0, 17, bytes, 1, false); },
         modbus("write_coils",
                {{"port", "1"}, {"address", "0"}, {"num", "17"}, {"data", "[18, 52, 255]"}, {"device", "1"}})},
        {"write_registers", [&](int s) { return Write_Registers(s, 1, 0, 2, bytes, 1, false); },
         modbus("write_registers",
                {{"port", "1"}, {"address", "0"}, {"num", "2"}, {"data", "[18, 52, 255, 1]"}, {"device", "1"}})},
        {"write_registers", [&](int s) { return Write_Registers_NonBlock(s, 1, 0, 0, bytes, 1); },
         modbus("write_registers", {{"port", "1"}, {"address", "0"}, {"num", "0"}, {"data", "[]"}, {"device", "1"}})},
        {"set_modbustcp_mode", [](int s) { return Set_Modbustcp_Mode(s, "192.168.1.50", 502, 500); },
         request("set_modbustcp_mode",
                 {text_member("ip", "192.168.1.50"), member("port", 502), member("timeout", 500)})},
        {"close_modbustcp_mode", [](int s) { return Close_Modbustcp_Mode(s); }, request("close_modbustcp_mode")},
        {"close_modbus_mode", [](int s) { return Close_Modbus_Mode(s, 1, false); },
         modbus("close_modbus_mode", {{"port", "1"}})},
    };
    expect_wire(rows);
}

TEST_F(Modbus, ModeSetsTheBusTimeLimitEvenWhenRefused) {
    // The limit is the timeout argument times 100: the 5 given in SetUp became 500.
    EXPECT_EQ(nq::load_shared(m_nmodbusrtu_OutTime), 500);
    UploadRunning upload;
    EXPECT_EQ(Set_Modbus_Mode(sock_, 1, 9600, 20, true), NQ_ERR_FILE_TRANSFER);
    // The refused call still stored its limit, 20 times 100, so the value is set before the upload
    // check can end the call.
    EXPECT_EQ(nq::load_shared(m_nmodbusrtu_OutTime), 2000);
    // INT_MAX times 100 does not fit an int; the stored limit stops at INT_MAX instead of wrapping
    // round.
    EXPECT_EQ(Set_Modbus_Mode(sock_, 1, 9600, INT_MAX, false), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(nq::load_shared(m_nmodbusrtu_OutTime), INT_MAX);
}

TEST_F(Modbus, CoilsRoundTrip) {
    // Ten coils fill one byte and two bits of the next. The lowest bit is the first coil, so 0x02
    // in the second byte turns on coil 9 and leaves coil 8 off.
    unsigned char coils[2] = {0xA5, 0x02};
    ASSERT_EQ(Write_Coils(sock_, 1, 0, 10, coils, 1, true), NQ_OK);
    int data[16];
    // The filler -7 is no possible byte value, so an element that still holds it was not written.
    // Ten coils come back as two values, one per byte, and data[2] must stay -7.
    std::fill(std::begin(data), std::end(data), -7);
    ASSERT_EQ(Get_Read_Multiple_Coils(sock_, 1, 0, 10, 1, data), NQ_OK);
    EXPECT_EQ(data[0], 0xA5);
    EXPECT_EQ(data[1], 0x02);
    EXPECT_EQ(data[2], -7);
    ASSERT_EQ(Get_Read_Coils(sock_, 1, 0, 8, 1, data), NQ_OK);
    EXPECT_EQ(data[0], 0xA5);

    // Coil 20 is set on device 2 only. Reading the same address on device 1 must give 0, which
    // shows that the device number reaches the bus and keeps the two apart.
    ASSERT_EQ(Write_Single_Coil(sock_, 1, 20, 1, 2, true), NQ_OK);
    ASSERT_EQ(Get_Read_Coils(sock_, 1, 20, 1, 2, data), NQ_OK);
    EXPECT_EQ(data[0], 1);
    ASSERT_EQ(Get_Read_Coils(sock_, 1, 20, 1, 1, data), NQ_OK);  // the other device
    EXPECT_EQ(data[0], 0);
    ASSERT_EQ(Get_Read_Input_Status(sock_, 1, 0, 4, 1, data), NQ_OK);
    // Four inputs come back packed into one int, not as four elements; 0b0101 means the first and
    // third are on.
    EXPECT_EQ(data[0], 0b0101);
}

TEST_F(Modbus, RegistersRoundTrip) {
    // Each register takes its high byte first: 0x12, 0x34 becomes 0x1234. The pair 0xFF, 0xFE
    // reads back as 65534, not as -2, because register values are returned unsigned.
    unsigned char bytes[4] = {0x12, 0x34, 0xFF, 0xFE};
    ASSERT_EQ(Write_Registers(sock_, 1, 4, 2, bytes, 1, true), NQ_OK);
    int data[16];
    std::fill(std::begin(data), std::end(data), -7);
    ASSERT_EQ(Read_Multiple_Holding_Registers(sock_, 1, 4, 2, 1, data), NQ_OK);
    EXPECT_EQ(data[0], 0x1234);
    EXPECT_EQ(data[1], 0xFFFE);
    EXPECT_EQ(data[2], -7);

    // The -2 goes out as a negative number, is kept as 16 bits, and comes back as 0xFFFE.
    ASSERT_EQ(Write_Single_Register(sock_, 1, 10, -2, 1, true), NQ_OK);
    ASSERT_EQ(Get_Read_Holding_Registers(sock_, 1, 10, 1, data), NQ_OK);
    EXPECT_EQ(data[0], 0xFFFE);
    ASSERT_EQ(Get_Read_Input_Registers(sock_, 1, 5, 2, data), NQ_OK);
    // The simulated input registers hold device times 1000 plus address: device 2, address 5 gives
    // 2005, and addresses 0 to 2 give 2000 to 2002.
    EXPECT_EQ(data[0], 2005);
    ASSERT_EQ(Read_Multiple_Input_Registers(sock_, 1, 0, 3, 2, data), NQ_OK);
    EXPECT_EQ(data[0], 2000);
    EXPECT_EQ(data[2], 2002);

    // Twenty registers of 255 are the most that fit the request.
    const std::vector<unsigned char> full(40, 0xFF);
    // Forty bytes of 255 print as 120 digits, 39 two-character separators and two brackets, 200
    // characters in all. One more register would add ten characters, which is refused in
    // RefusedBeforeAnythingIsSent.
    ASSERT_EQ(Write_Registers_Block(sock_, 1, 4, 20, const_cast<unsigned char*>(full.data()), 1), NQ_OK);
    // Only 16 registers are read back because a reply slot holds no more; data[15] is therefore
    // register 19, still inside the twenty written from address 4.
    ASSERT_EQ(Read_Multiple_Holding_Registers(sock_, 1, 4, 16, 1, data), NQ_OK);
    EXPECT_EQ(data[15], 0xFFFF);
}

// A device address that does not answer, or a closed bus, gives the
// controller's failure reply.
TEST_F(Modbus, FailureRepliesOfTheBus) {
    int data[4];
    unsigned char coils[1] = {1};
    // Device 7 does not exist on the simulated bus. Reads and waiting writes, single or multiple,
    // must all report the refusal as 1.
    EXPECT_EQ(Get_Read_Coils(sock_, 1, 0, 1, 7, data), 1);
    EXPECT_EQ(Read_Multiple_Holding_Registers(sock_, 1, 0, 2, 7, data), 1);
    EXPECT_EQ(Write_Coils(sock_, 1, 0, 1, coils, 7, true), 1);
    EXPECT_EQ(Write_Single_Register(sock_, 1, 0, 1, 7, true), 1);
    // The order matters here. The read of device 1 fails while the bus is closed, and the same
    // read works again once the TCP mode is opened, so the closed case has to be checked first.
    ASSERT_EQ(Close_Modbus_Mode(sock_, 1, true), NQ_OK);
    EXPECT_EQ(Get_Read_Holding_Registers(sock_, 1, 0, 1, data), 1);
    ASSERT_EQ(Set_Modbustcp_Mode(sock_, "192.168.1.50", 502, 100), NQ_OK);
    EXPECT_EQ(Get_Read_Holding_Registers(sock_, 1, 0, 1, data), NQ_OK);
    EXPECT_EQ(Close_Modbustcp_Mode(sock_), NQ_OK);
}

// Eight threads reading the same registers share the connection's one reply
// record and may take each other's answers: a call left without one says so
// (7) instead of returning 0 with the caller's buffer untouched. Each round
// fires the eight calls together; a take between another's wake-up and its take
// is a matter of timing, so the rounds repeat.
TEST_F(Modbus, ReadsSharingOneRecordNeverSucceedWithoutTheirValues) {
    unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_EQ(Write_Registers(sock_, 1, 4, 2, bytes, 1, true), NQ_OK);
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    // Eight threads add to these at once, hence the atomics. Here empty counts calls that returned
    // 0 with wrong values, and other counts any status besides 0 and the time-out.
    std::atomic<int> succeeded{0}, empty{0}, other{0};
    for (int round = 0; round < kRounds; ++round) {
        // A fresh count for each round; it must outlive the threads that refer to it, which the
        // joins at the end of the round ensure.
        std::atomic<int> ready{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&] {
                int data[3] = {-7, -7, -7};
                // A start gate: each thread counts itself once and then spins until all eight have
                // arrived, so the reads begin close together.
                for (++ready; ready < kThreads;) std::this_thread::yield();
                const int st = Read_Multiple_Holding_Registers(sock_, 1, 4, 2, 1, data);
                // The buffer belongs to the thread and starts at -7, so values left unwritten show
                // up here. The third element must stay -7, because only two registers were asked
                // for.
                if (st == NQ_OK && (data[0] != 0x1234 || data[1] != 0x5678 || data[2] != -7)) ++empty;
                if (st == NQ_OK) ++succeeded;
                if (st != NQ_OK && st != NQ_ERR_TIMEOUT) ++other;
            });
        for (auto& r : readers) r.join();
    }
    EXPECT_EQ(empty.load(), 0) << "calls returned 0 without their values";
    EXPECT_EQ(other.load(), 0);
    // Of the 200 calls, at least 25 must succeed, one per round on average. Time-outs are allowed
    // and not counted, since a thread may lose its answer to another.
    EXPECT_GE(succeeded.load(), kRounds) << "every round's first answer is somebody's";
}

// Gives the inside of a JSON array of rising values: numbers(100, 3) is 100,101,102. The check
// further down relies on element i being 100 + i.
std::string numbers(int first, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ',';
        s += std::to_string(first + i);
    }
    return s;
}

// Values copied from a multiple read never exceed what the caller asked for
// nor what a slot holds; a reply that carried more says so with 10.
TEST_F(Modbus, LongAndMalformedMultipleReads) {
    // The copied field is the smallest of three counts: values in the reply, values asked for, and
    // slot size, 16 for registers and 15 for coil bytes. Twenty-four coils ask for three bytes, so
    // a reply of three is complete and gives NQ_OK, while 160 coils ask for twenty and get 15 with
    // NQ_ERR_REPLY_LENGTH.
    const struct {
        const char* what;
        const char* word;
        std::string reply;
        std::function<int(int*)> call;
        int status;
        int copied;
    } rows[] = {
        {"registers beyond the slot", "read_multiple_holding_registers",
         "{\"command\":\"read_multiple_holding_registers\",\"data\":[" + numbers(100, 20) + "]}",
         [this](int* d) { return Read_Multiple_Holding_Registers(sock_, 1, 0, 20, 1, d); }, NQ_ERR_REPLY_LENGTH, 16},
        {"registers beyond num", "read_multiple_input_registers",
         "{\"command\":\"read_multiple_input_registers\",\"data\":[" + numbers(100, 5) + "]}",
         [this](int* d) { return Read_Multiple_Input_Registers(sock_, 1, 0, 3, 1, d); }, NQ_ERR_REPLY_LENGTH, 3},
        {"coils beyond the slot", "read_multiple_coils",
         "{\"command\":\"read_multiple_coils\",\"data\":[" + numbers(100, 20) + "]}",
         [this](int* d) { return Get_Read_Multiple_Coils(sock_, 1, 0, 160, 1, d); }, NQ_ERR_REPLY_LENGTH, 15},
        {"fewer than asked", "read_multiple_coils", "{\"command\":\"read_multiple_coils\",\"data\":[100,101,102]}",
         [this](int* d) { return Get_Read_Multiple_Coils(sock_, 1, 0, 24, 1, d); }, NQ_OK, 3},
        {"register data not an array", "read_multiple_holding_registers",
         "{\"command\":\"read_multiple_holding_registers\",\"data\":5}",
         [this](int* d) { return Read_Multiple_Holding_Registers(sock_, 1, 0, 1, 1, d); }, NQ_ERR_REPLY_VALUE_TYPE, 0},
        {"register data missing", "read_multiple_input_registers", "{\"command\":\"read_multiple_input_registers\"}",
         [this](int* d) { return Read_Multiple_Input_Registers(sock_, 1, 0, 1, 1, d); }, NQ_ERR_REPLY_TYPE, 0},
        {"single value not a number", "read_holding_registers", "{\"command\":\"read_holding_registers\",\"data\":[1]}",
         [this](int* d) { return Get_Read_Holding_Registers(sock_, 1, 0, 1, d); }, NQ_ERR_REPLY_TYPE, 0},
    };
    for (const auto& row : rows) {
        // Each row registers its own reply just before its call, so rows that share a command word
        // do not get each other's answers.
        sim_.on(row.word, nq::sim::answer(row.reply));
        // The buffer is longer than the longest reply of 20 values, so a copy that went too far
        // would land inside it and be seen as a changed -7.
        int data[24];
        std::fill(std::begin(data), std::end(data), -7);
        EXPECT_EQ(row.call(data), row.status) << row.what;
        for (int i = 0; i < 24; ++i) EXPECT_EQ(data[i], i < row.copied ? 100 + i : -7) << row.what << " " << i;
    }
}

TEST_F(Modbus, RefusedBeforeAnythingIsSent) {
    // Four hundred bytes are exactly the 200 registers of the longest in-range row, and 3000 coils
    // need 375. The two rows near the int limit claim far more than the buffer holds, so they have
    // to be refused before any byte is read. INT_MAX / 2 + 1 registers would be 2,147,483,648
    // bytes, one more than an int can hold.
    std::vector<unsigned char> big(400, 0xFF);
    const struct {
        const char* what;
        std::function<int()> call;
    } rows[] = {
        {"null coil data", [&] { return Get_Read_Coils(sock_, 1, 0, 1, 1, nullptr); }},
        {"null multiple coil data", [&] { return Get_Read_Multiple_Coils_Block(sock_, 1, 0, 9, 1, nullptr); }},
        {"null input status", [&] { return Get_Read_Input_Status(sock_, 1, 0, 1, 1, nullptr); }},
        {"null holding register", [&] { return Get_Read_Holding_Registers(sock_, 1, 0, 1, nullptr); }},
        {"null input register", [&] { return Get_Read_Input_Registers_Block(sock_, 1, 0, 1, nullptr); }},
        {"null holding registers", [&] { return Read_Multiple_Holding_Registers(sock_, 1, 0, 2, 1, nullptr); }},
        {"null input registers", [&] { return Read_Multiple_Input_Registers_Block(sock_, 1, 0, 2, 1, nullptr); }},
        {"null coils to write", [&] { return Write_Coils(sock_, 1, 0, 9, nullptr, 1, true); }},
        {"null registers to write", [&] { return Write_Registers_NonBlock(sock_, 1, 0, 2, nullptr, 1); }},
        {"null TCP address", [&] { return Set_Modbustcp_Mode(sock_, nullptr, 502, 100); }},
        {"null TCP address, send-and-wait form", [&] { return Set_Modbustcp_Mode_Block(sock_, nullptr, 502, 100); }},
        // Twenty-one registers of 255 print past the 300-byte request.
        {"registers past the request", [&] { return Write_Registers(sock_, 1, 0, 21, big.data(), 1, true); }},
        {"registers past every buffer", [&] { return Write_Registers(sock_, 1, 0, 200, big.data(), 1, false); }},
        {"coils past the request", [&] { return Write_Coils(sock_, 1, 0, 3000, big.data(), 1, true); }},
        // Counts whose byte count does not fit an int.
        {"coils at the int limit", [&] { return Write_Coils(sock_, 1, 0, INT_MAX, big.data(), 1, false); }},
        {"registers past half the int range",
         [&] { return Write_Registers(sock_, 1, 0, INT_MAX / 2 + 1, big.data(), 1, false); }},
    };
    for (const auto& row : rows) {
        // SetUp has already sent a request, so the check compares with the count before the call
        // instead of expecting an empty log.
        const std::size_t before = sim_.requests().size();
        EXPECT_EQ(row.call(), NQ_ERR_ARGUMENT) << row.what;
        EXPECT_TRUE(nothing_sent_after(before)) << row.what;
    }
    // Declared after the loop on purpose of order: a running upload outranks the argument checks,
    // so the rows above would report the transfer instead of NQ_ERR_ARGUMENT.
    UploadRunning upload;
    int data[1];
    unsigned char coils[1] = {1};
    EXPECT_EQ(Get_Read_Coils(sock_, 1, 0, 1, 1, data), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Write_Coils(sock_, 1, 0, 1, coils, 1, false), NQ_ERR_FILE_TRANSFER);
    EXPECT_EQ(Close_Modbustcp_Mode(sock_), NQ_ERR_FILE_TRANSFER);
}

}  // namespace
