/*
 * Answers Modbus commands from in-memory tables, with one set of four tables per simulated device.
 * Opening a port or the TCP mode makes the devices reachable; reads and writes then go through
 * Bus::range, which checks the request and returns a pointer into the table. All handlers share
 * one Bus and hold its mutex for as long as they use that pointer. A request that fails a check
 * gets a false flag and changes no table.
 */
#include "sim_modbus.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "sim_json_reply.h"

namespace nq::sim {

namespace {

using Table = std::array<int, kSimModbusTableSize>;

// Coils and holding registers start at 0 and can be written; the two input tables keep the pattern
// the Bus constructor gives them.
struct Device {
    Table coils{};
    Table inputs{};
    Table holding{};
    Table input_registers{};
};

// The mutex is taken by the handlers, not in here: range() expects its caller to hold it already.
struct Bus {
    std::mutex mutex;
    std::set<int> open_ports;
    bool tcp_open = false;
    std::map<int, Device> devices;

    // The values tell devices and entries apart: a device at address 2 has 2005 in input register
    // 5, and its input 5 reads 1, as (5 + 2) % 2.
    Bus() {
        for (int address : kSimModbusDevices) {
            Device& d = devices[address];
            for (int i = 0; i < kSimModbusTableSize; ++i) {
                d.inputs[static_cast<std::size_t>(i)] = (i + address) % 2;
                d.input_registers[static_cast<std::size_t>(i)] = 1000 * address + i;
            }
        }
    }

    // The table range [address, address + num) of the request's device, or
    // null when no bus is open, the device does not answer or the range does
    // not fit.
    // n has read num; null too when a number of the request is not one the bus holds.
    int* range(Numbers& n, Table Device::*table, int num) {
        const int port = n.whole_or("port", -1);
        const int device = n.whole_or("device", -1);
        const int address = n.whole_or("address", -1);
        // Checks every number in the request, even ones no handler reads. While TCP is open the
        // port does not matter; otherwise it must be one of the open ports.
        if (!n.all().ok() || (!tcp_open && !open_ports.count(port))) return nullptr;
        auto d = devices.find(device);
        // A missing address reads as -1 and is refused. Comparing num with the space left avoids
        // the sum address + num, which could overflow for large requests. The lookup uses find,
        // since operator[] would create the unknown device.
        if (d == devices.end() || num < 1 || address < 0 || num > kSimModbusTableSize - address) return nullptr;
        // Stays valid because no device is added after construction, but the entries behind it may
        // change once the mutex is released.
        return (d->second.*table).data() + address;
    }
};

Reply refused(const Request& r, const char* key) { return JsonReply("command", r.command).flag(key, false).reply(); }
Reply done(const Request& r, const char* key) { return JsonReply("command", r.command).flag(key, true).reply(); }

// num bits packed eight to a byte.
std::vector<int> pack(const int* bits, int num) {
    // Rounded up to whole bytes, lowest bit first: 10 bits with bits 0 and 9 set become the bytes
    // 1 and 2.
    std::vector<int> bytes(static_cast<std::size_t>((num + 7) / 8), 0);
    for (int i = 0; i < num; ++i)
        if (bits[i]) bytes[static_cast<std::size_t>(i / 8)] |= 1 << (i % 8);
    return bytes;
}

// The "data" of a coil write: one number or an array of bytes.
std::vector<int> data_bytes(const Request& r, Numbers& n) {
    const cJSON* data = r.member("data");
    std::vector<int> out;
    // Missing data, or data of another type, leaves the list empty, and the length checks of the
    // writers then refuse it. An array element that is not a number counts as 0.
    if (cJSON_IsNumber(data)) out.push_back(n.whole_or(data, 0));
    for (const cJSON* e = cJSON_IsArray(data) ? data->child : nullptr; e; e = e->next) out.push_back(n.whole_or(e, 0));
    return out;
}

// Bits read as one packed number (single reads) or as an array of bytes.
Handler bit_read(const std::shared_ptr<Bus>& bus, Table Device::*table, bool as_array) {
    return [bus, table, as_array](const Request& r) {
        std::lock_guard<std::mutex> lock(bus->mutex);
        Numbers n(r);
        const int num = n.whole_or("num", 0);
        const int* bits = bus->range(n, table, num);
        if (!bits) return refused(r, "read_state");
        const std::vector<int> bytes = pack(bits, num);
        if (as_array) return JsonReply("command", r.command).numbers("data", bytes).reply();
        // Joins up to four bytes, lowest first, so bits past the 32nd are left out. The bytes 1
        // and 2 give 1 + 2 * 256 = 513.
        int value = 0;
        for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value |= bytes[i] << (8 * i);
        return JsonReply("command", r.command).number("data", value).reply();
    };
}

// Registers read: one value, or num values as an array.
Handler register_read(const std::shared_ptr<Bus>& bus, Table Device::*table, bool as_array) {
    return [bus, table, as_array](const Request& r) {
        std::lock_guard<std::mutex> lock(bus->mutex);
        Numbers n(r);
        // A single read takes one register whatever num says.
        const int num = as_array ? n.whole_or("num", 0) : 1;
        const int* regs = bus->range(n, table, num);
        if (!regs) return refused(r, "read_state");
        if (!as_array) return JsonReply("command", r.command).number("data", regs[0]).reply();
        // Copies num values out of the table while the lock is still held.
        return JsonReply("command", r.command).numbers("data", std::vector<int>(regs, regs + num)).reply();
    };
}

}  // namespace

// The handlers own the Bus together, so it lasts as long as they do. It starts with everything
// closed, and reads and writes are refused until a port or TCP is opened.
void install_modbus(SimController& sim) {
    auto bus = std::make_shared<Bus>();
    sim.on("set_modbus_mode", [bus](const Request& r) {
        Numbers n(r);
        const int port = n.whole_or("port", -1);
        if (!n.all().ok()) return refused(r, "set_state");
        std::lock_guard<std::mutex> lock(bus->mutex);
        // Ports form a set: opening one twice has no further effect, and a single close shuts it.
        bus->open_ports.insert(port);
        return done(r, "set_state");
    });
    sim.on("close_modbus_mode", [bus](const Request& r) {
        Numbers n(r);
        const int port = n.whole_or("port", -1);
        if (!n.ok()) return refused(r, "set_state");
        std::lock_guard<std::mutex> lock(bus->mutex);
        // Closing a port that was not open does nothing and still answers true.
        bus->open_ports.erase(port);
        return done(r, "set_state");
    });
    sim.on("set_modbustcp_mode", [bus](const Request& r) {
        if (!Numbers(r).all().ok()) return refused(r, "set_state");
        std::lock_guard<std::mutex> lock(bus->mutex);
        bus->tcp_open = true;
        return done(r, "set_state");
    });
    sim.on("close_modbustcp_mode", [bus](const Request& r) {
        std::lock_guard<std::mutex> lock(bus->mutex);
        // Serial ports opened with set_modbus_mode stay open and keep the devices reachable.
        bus->tcp_open = false;
        return done(r, "set_state");
    });

    // The last argument picks the reply's shape: false for one number, true for an array. Coil and
    // input bits are packed into bytes; registers are sent as they are.
    sim.on("read_coils", bit_read(bus, &Device::coils, false));
    sim.on("read_input_status", bit_read(bus, &Device::inputs, false));
    sim.on("read_multiple_coils", bit_read(bus, &Device::coils, true));
    sim.on("read_holding_registers", register_read(bus, &Device::holding, false));
    sim.on("read_input_registers", register_read(bus, &Device::input_registers, false));
    sim.on("read_multiple_holding_registers", register_read(bus, &Device::holding, true));
    sim.on("read_multiple_input_registers", register_read(bus, &Device::input_registers, true));

    // A single coil is on for any value but 0; a register keeps 16 bits.
    using SingleWrite = std::tuple<const char*, Table Device::*, int>;
    for (const auto& [word, table, mask] : {SingleWrite{"write_single_coil", &Device::coils, 0},
                                            SingleWrite{"write_single_register", &Device::holding, 0xFFFF}}) {
        // The init captures copy table and mask into the handler, which outlives the loop;
        // structured bindings cannot be captured by plain name before C++20.
        sim.on(word, [bus, table = table, mask = mask](const Request& r) {
            std::lock_guard<std::mutex> lock(bus->mutex);
            Numbers n(r);
            // Missing data writes 0. A mask of 0 marks the coil case: there 65536 turns the coil
            // on, while a register keeps the low 16 bits, so 65537 is stored as 1 and -1 as 65535.
            const int data = n.whole_or("data", 0);
            int* item = bus->range(n, table, 1);
            if (!item) return refused(r, "write_state");
            *item = mask ? data & mask : data != 0;
            return done(r, "write_state");
        });
    }
    sim.on("write_coils", [bus](const Request& r) {
        std::lock_guard<std::mutex> lock(bus->mutex);
        Numbers n(r);
        const int num = n.whole_or("num", 0);
        const std::vector<int> bytes = data_bytes(r, n);
        int* coils = bus->range(n, &Device::coils, num);
        // Needs at least enough bytes for num coils; surplus bits and bytes are ignored. Ten coils
        // take two bytes.
        if (!coils || static_cast<int>(bytes.size()) * 8 < num) return refused(r, "write_state");
        // The reverse of pack(): the bytes 1 and 2 with num 10 switch on coils 0 and 9 and switch
        // off the eight between.
        for (int i = 0; i < num; ++i) coils[i] = (bytes[static_cast<std::size_t>(i / 8)] >> (i % 8)) & 1;
        return done(r, "write_state");
    });
    sim.on("write_registers", [bus](const Request& r) {
        std::lock_guard<std::mutex> lock(bus->mutex);
        Numbers n(r);
        const int num = n.whole_or("num", 0);
        const std::vector<int> bytes = data_bytes(r, n);
        int* regs = bus->range(n, &Device::holding, num);
        // The length must match exactly, two bytes a register. The null test comes first, so num
        // is already known to fit the table when it is doubled.
        if (!regs || static_cast<int>(bytes.size()) != 2 * num) return refused(r, "write_state");
        // High byte first: the bytes 0x12 and 0x34 store 0x1234. Each element is cut to its low 8
        // bits, so an oversized one cannot spill into the other half.
        for (int i = 0; i < num; ++i)
            regs[i] = (bytes[static_cast<std::size_t>(2 * i)] & 0xFF) << 8 |
                      (bytes[static_cast<std::size_t>(2 * i + 1)] & 0xFF);
        return done(r, "write_state");
    });
}

}  // namespace nq::sim
