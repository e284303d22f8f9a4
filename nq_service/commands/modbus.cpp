// Modbus RTU and Modbus TCP through the controller.
#include <optional>

#include "commands/family.h"
#include "commands/shapes.h"
#include "nq_modbus.h"

using namespace nq::cmd;

namespace {

// Modbus RTU time-outs are given in tenths of a second.
constexpr int kModbusTimeoutUnitMs = 100;
// The controller takes its time to open the bus.
constexpr int kModbusModeExtraMs = 2000;

// The limit of the bus reads and writes for a time-out in tenths of a second;
// beyond an int's range it waits as long as an int allows.
int bus_time_limit(int timeout) { return saturated_ms(static_cast<long long>(timeout) * kModbusTimeoutUnitMs); }

// The time-out goes out in the tenths of a second the caller gave. The conversion to milliseconds
// concerns only the local waiting time, so scaling it here too would send a value a hundred times
// too large.
Request bus_mode(int port, int baudrate, int timeout) {
    Request r("set_modbus_mode");
    r.integer("port", port).integer("baudrate", baudrate).integer("timeout", timeout);
    return r;
}

Request close_bus(int port) {
    Request r("close_modbus_mode");
    r.integer("port", port);
    return r;
}

// The address goes through address() and not a plain member call. Set_Modbustcp_Mode_Block checks
// ip for null before it calls this.
Request tcp_mode(const char* ip, int port, int timeout) {
    Request r("set_modbustcp_mode");
    r.address("ip", ip).integer("port", port).integer("timeout", timeout);
    return r;
}

// A read of num items at address; num < 0 leaves "num" out (single registers).
Request read_request(const char* word, int port, int address, int num, int device, bool with_num = true) {
    Request r(word);
    r.integer("port", port).integer("address", address);
    // with_num alone decides whether the member is sent. The single-register reads pass false
    // together with a num of 0. When present, it stands between "address" and "device".
    if (with_num) r.integer("num", num);
    r.integer("device", device);
    return r;
}

// Shared by the coil and the register write. data is a short and keeps its sign when widened: a
// register pattern of 0xFFFF held in it is -1 and is handed on as -1.
Request write_single(const char* word, int port, int address, short data, int device) {
    Request r(word);
    r.integer("port", port).integer("address", address).integer("data", data).integer("device", device);
    return r;
}

// "write_coils" / "write_registers" with their data; none when the data
// cannot fit a request.
template <class Data>
std::optional<Request> write_many(const char* word, int port, int address, int num, int device, Data&& data) {
    // The fixed members go in first, then the callback adds "data", then "device" follows, which
    // keeps the member order the same for coils and registers. When the callback returns false,
    // the half-built request is dropped and the caller gets an empty optional.
    Request r(word);
    r.integer("port", port).integer("address", address).integer("num", num);
    if (!data(r)) return std::nullopt;
    r.integer("device", device);
    return r;
}

// num is the number of coils, not of bytes; packed_coils gets it together with the packed input.
std::optional<Request> coils_request(int port, int address, int num, const unsigned char* coils, int device) {
    return write_many("write_coils", port, address, num, device,
                      [&](Request& r) { return packed_coils(r, "data", num, coils); });
}

// Each register takes two bytes, so 3 registers read 6 bytes from the caller's buffer. The product
// is formed as long long: a num of 1500000000 gives 3000000000, which an int could not hold. A
// zero or negative num gives a length of 0 and not a negative one.
std::optional<Request> registers_request(int port, int address, int num, const unsigned char* bytes, int device) {
    return write_many("write_registers", port, address, num, device,
                      [&](Request& r) { return byte_array(r, "data", bytes, num > 0 ? 2LL * num : 0); });
}

// Sends a multiple write, waiting for its status when asked.
Status write_request(int sock, Reply_Slot (&slots)[NQ_MAX_CONNECTIONS], std::optional<Request> r, bool wait) {
    // An empty optional means the data did not fit, so nothing is sent and the caller sees an
    // argument error. This test must come before r is dereferenced below.
    if (!r) return NQ_ERR_ARGUMENT;
    // The reply slots matter only to the waiting branch; the send-only branch ignores them. The
    // request is moved out of the optional, which is not used again.
    return wait ? ack(sock, slots, std::move(*r), modbus_time()) : send_only(sock, std::move(*r));
}

// One value read; data is written only when the read succeeded.
Status single_read(int sock, Reply_Slot_Of<int> (&slots)[NQ_MAX_CONNECTIONS], Request&& req, int* data) {
    // The check precedes the query, so a null data costs no exchange with the controller. The
    // reply then lands in a local first, which is what keeps the caller's value intact on failure.
    if (Status st = need(data)) return st;
    int value = 0;
    const Status st = query(sock, slots, std::move(req), whole_into(&value), Take::consume, modbus_time());
    if (st == NQ_OK) *data = value;
    return st;
}

// Up to num values read, at most the slot's capacity; 10 when the reply
// carried more than that.
template <class S>
Status multiple_read(int sock, Reply_Slot_Of<S> (&slots)[NQ_MAX_CONNECTIONS], Request&& req, int num, int* data,
                     Take take) {
    // Receives the whole slot into a zeroed local copy, so data is not touched until the query has
    // succeeded. S must have a values array and a count.
    if (Status st = need(data)) return st;
    S reply{};
    // take comes from the caller because the reads differ: the coil read passes Take::consume, the
    // two register reads Take::consume_clear.
    const Status st = query(sock, slots, std::move(req), whole_into(&reply), take, modbus_time());
    if (st != NQ_OK) return st;
    // Derived from the array itself, so it follows if the slot's size changes. capped_values needs
    // it besides num: num bounds what the caller's buffer takes, capacity bounds what may be read
    // from reply.values.
    constexpr int capacity = static_cast<int>(sizeof reply.values / sizeof reply.values[0]);
    return capped_values(reply.values, reply.count, capacity, num, data);
}

}  // namespace

// Adds 2000 ms to the normal time-out for opening the bus. This form does not store the bus
// time-out; only the dispatcher below does, so a direct call leaves the earlier value in force.
int Set_Modbus_Mode_Block(int sock, int port, int baudrate, int timeout) {
    return ack(sock, Set_Modbus_Mode_Cmd, bus_mode(port, baudrate, timeout), out_time_plus(kModbusModeExtraMs));
}
int Set_Modbus_Mode_NonBlock(int sock, int port, int baudrate, int timeout) {
    return send_only(sock, bus_mode(port, baudrate, timeout));
}
int Set_Modbus_Mode(int sock, int port, int baudrate, int timeout, bool block) {
    // The bus time-out applies from now on, even when the request is refused.
    nq::store_shared(m_nmodbusrtu_OutTime, bus_time_limit(timeout));
    // The time-out has been stored by now for both branches. A timeout of 5 was stored as 500 ms,
    // while the request still carries 5.
    return either(
        sock, block, [&] { return Set_Modbus_Mode_Block(sock, port, baudrate, timeout); },
        [&] { return Set_Modbus_Mode_NonBlock(sock, port, baudrate, timeout); });
}

// The slot is named Stop_Modbus_Mode_Cmd while the command word is "close_modbus_mode"; the two
// belong together.
int Close_Modbus_Mode_Block(int sock, int port) { return ack(sock, Stop_Modbus_Mode_Cmd, close_bus(port)); }
int Close_Modbus_Mode_NonBlock(int sock, int port) { return send_only(sock, close_bus(port)); }
int Close_Modbus_Mode(int sock, int port, bool block) {
    return either(
        sock, block, [&] { return Close_Modbus_Mode_Block(sock, port); },
        [&] { return Close_Modbus_Mode_NonBlock(sock, port); });
}

// Here timeout is added to the normal limit unscaled, so it counts as milliseconds: 2000 lengthens
// the wait by 2000 ms. The RTU mode takes tenths of a second instead. The shared RTU time-out is
// not changed by this call.
int Set_Modbustcp_Mode_Block(int sock, const char* ip, int port, int timeout) {
    if (Status st = need(ip)) return st;
    return ack(sock, Set_Modbustcp_Mode_Cmd, tcp_mode(ip, port, timeout), out_time_plus(timeout));
}
int Set_Modbustcp_Mode(int sock, const char* ip, int port, int timeout) {
    return ask(
        sock, [&] { return Set_Modbustcp_Mode_Block(sock, ip, port, timeout); }, ip);
}

// Takes no port, unlike the RTU close, and its request has no members at all.
int Close_Modbustcp_Mode_Block(int sock) {
    return ack(sock, Close_Modbustcp_Mode_Cmd, Request("close_modbustcp_mode"));
}
int Close_Modbustcp_Mode(int sock) {
    return ask(sock, [&] { return Close_Modbustcp_Mode_Block(sock); });
}

// num is sent to the controller, but the result is a single int whatever num is, so data needs
// room for one value only. Get_Read_Multiple_Coils is the form that fills an array.
int Get_Read_Coils_Block(int sock, int port, int address, int num, int device, int* data) {
    return single_read(sock, Get_Read_Coils_Cmd, read_request("read_coils", port, address, num, device), data);
}
int Get_Read_Coils(int sock, int port, int address, int num, int device, int* data) {
    return ask(
        sock, [&] { return Get_Read_Coils_Block(sock, port, address, num, device, data); }, data);
}

// Handled like the coil read, with its own word and slot: num goes out, one int comes back.
int Get_Read_Input_Status_Block(int sock, int port, int address, int num, int device, int* data) {
    return single_read(sock, Get_Read_Input_Status_Cmd, read_request("read_input_status", port, address, num, device),
                       data);
}
int Get_Read_Input_Status(int sock, int port, int address, int num, int device, int* data) {
    return ask(
        sock, [&] { return Get_Read_Input_Status_Block(sock, port, address, num, device, data); }, data);
}

// Reads one register, so there is no num parameter. The 0 is a filler that false keeps out of the
// request.
int Get_Read_Holding_Registers_Block(int sock, int port, int address, int device, int* data) {
    return single_read(sock, Get_Read_Holding_Registers_Cmd,
                       read_request("read_holding_registers", port, address, 0, device, false), data);
}
int Get_Read_Holding_Registers(int sock, int port, int address, int device, int* data) {
    return ask(
        sock, [&] { return Get_Read_Holding_Registers_Block(sock, port, address, device, data); }, data);
}

// The same shape as the holding-register read; word and slot must be changed together, since the
// slot is where this read looks for its reply.
int Get_Read_Input_Registers_Block(int sock, int port, int address, int device, int* data) {
    return single_read(sock, Get_Read_Input_Registers_Cmd,
                       read_request("read_input_registers", port, address, 0, device, false), data);
}
int Get_Read_Input_Registers(int sock, int port, int address, int device, int* data) {
    return ask(
        sock, [&] { return Get_Read_Input_Registers_Block(sock, port, address, device, data); }, data);
}

// num is used twice: in the request and again as the upper bound when values are copied. A caller
// asking for 10 coils must therefore provide room for 10 ints.
int Get_Read_Multiple_Coils_Block(int sock, int port, int address, int num, int device, int* data) {
    return multiple_read(sock, Get_Read_Multiple_Coils_Cmd,
                         read_request("read_multiple_coils", port, address, num, device), num, data, Take::consume);
}
int Get_Read_Multiple_Coils(int sock, int port, int address, int num, int device, int* data) {
    return ask(
        sock, [&] { return Get_Read_Multiple_Coils_Block(sock, port, address, num, device, data); }, data);
}

// Unlike the coil read above, this takes its reply with Take::consume_clear. data needs room for
// num ints, one for each register and not one for each byte.
int Read_Multiple_Holding_Registers_Block(int sock, int port, int address, int num, int device, int* data) {
    return multiple_read(sock, Read_Multiple_Holding_Registers_Cmd,
                         read_request("read_multiple_holding_registers", port, address, num, device), num, data,
                         Take::consume_clear);
}
int Read_Multiple_Holding_Registers(int sock, int port, int address, int num, int device, int* data) {
    return ask(
        sock, [&] { return Read_Multiple_Holding_Registers_Block(sock, port, address, num, device, data); }, data);
}

// The slot's name is spelled with "intput"; that is the identifier to use. Reply handling matches
// the holding registers.
int Read_Multiple_Input_Registers_Block(int sock, int port, int address, int num, int device, int* data) {
    return multiple_read(sock, Read_Multiple_intput_Registers_Cmd,
                         read_request("read_multiple_input_registers", port, address, num, device), num, data,
                         Take::consume_clear);
}
int Read_Multiple_Input_Registers(int sock, int port, int address, int num, int device, int* data) {
    return ask(
        sock, [&] { return Read_Multiple_Input_Registers_Block(sock, port, address, num, device, data); }, data);
}

// Waits for the bus limit, modbus_time(), instead of the default one, because the answer depends
// on the device behind the bus.
int Write_Single_Coil_Block(int sock, int port, int address, short data, int device) {
    return ack(sock, Write_Single_Coil_Cmd, write_single("write_single_coil", port, address, data, device),
               modbus_time());
}
int Write_Single_Coil_NonBlock(int sock, int port, int address, short data, int device) {
    return send_only(sock, write_single("write_single_coil", port, address, data, device));
}
int Write_Single_Coil(int sock, int port, int address, short data, int device, bool block) {
    return either(
        sock, block, [&] { return Write_Single_Coil_Block(sock, port, address, data, device); },
        [&] { return Write_Single_Coil_NonBlock(sock, port, address, data, device); });
}

// Differs from the single coil write only in word and slot. The slot's name has a plural
// "Registers", while the word is singular.
int Write_Single_Register_Block(int sock, int port, int address, short data, int device) {
    return ack(sock, Write_Single_Registers_Cmd, write_single("write_single_register", port, address, data, device),
               modbus_time());
}
int Write_Single_Register_NonBlock(int sock, int port, int address, short data, int device) {
    return send_only(sock, write_single("write_single_register", port, address, data, device));
}
int Write_Single_Register(int sock, int port, int address, short data, int device, bool block) {
    return either(
        sock, block, [&] { return Write_Single_Register_Block(sock, port, address, data, device); },
        [&] { return Write_Single_Register_NonBlock(sock, port, address, data, device); });
}

// The null check has to come first, since coils_request reads coils_data while building the
// request.
int Write_Coils_Block(int sock, int port, int address, int num, unsigned char* coils_data, int device) {
    if (Status st = need(coils_data)) return st;
    return write_request(sock, Write_Coils_Cmd, coils_request(port, address, num, coils_data, device), true);
}
// Repeats the check because this form can be called without the dispatcher. The slot is passed
// only because write_request takes one; with false it is not waited on.
int Write_Coils_NonBlock(int sock, int port, int address, int num, unsigned char* coils_data, int device) {
    if (Status st = need(coils_data)) return st;
    return write_request(sock, Write_Coils_Cmd, coils_request(port, address, num, coils_data, device), false);
}
// The default guards are written out only to reach the argument after them, the null check, which
// is evaluated before either form can run.
int Write_Coils(int sock, int port, int address, int num, unsigned char* coils_data, int device, bool block) {
    return either(
        sock, block, [&] { return Write_Coils_Block(sock, port, address, num, coils_data, device); },
        [&] { return Write_Coils_NonBlock(sock, port, address, num, coils_data, device); }, Guards{}, need(coils_data));
}

// single_data holds two bytes for each register, so it must be at least 2 * num bytes long: num =
// 3 needs 6. Nothing here can check the buffer's real length.
int Write_Registers_Block(int sock, int port, int address, int num, unsigned char* single_data, int device) {
    if (Status st = need(single_data)) return st;
    return write_request(sock, Write_Registers_Cmd, registers_request(port, address, num, single_data, device), true);
}
int Write_Registers_NonBlock(int sock, int port, int address, int num, unsigned char* single_data, int device) {
    if (Status st = need(single_data)) return st;
    return write_request(sock, Write_Registers_Cmd, registers_request(port, address, num, single_data, device), false);
}
// Dispatches like Write_Coils. A num whose data cannot fit a request passes this check and is
// reported later, by write_request, as an argument error.
int Write_Registers(int sock, int port, int address, int num, unsigned char* single_data, int device, bool block) {
    return either(
        sock, block, [&] { return Write_Registers_Block(sock, port, address, num, single_data, device); },
        [&] { return Write_Registers_NonBlock(sock, port, address, num, single_data, device); }, Guards{},
        need(single_data));
}
