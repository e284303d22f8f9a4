// Simulated Modbus bus behind the controller: the RTU ports and the TCP client
// open and close on command, and two devices (addresses 1 and 2) each hold 64
// coils, discrete inputs, holding registers and input registers. Reads and
// writes reach a device only while a bus is open; an address that does not
// answer, or a range past the device's tables, gives the controller's failure
// reply ("read_state" / "write_state" false).
//
// Coils travel packed eight to a byte, lowest address in the lowest bit: a
// single coil read answers one number, a multiple coil read an array of bytes.
// Registers read back as 16-bit values; "write_registers" takes two bytes per
// register, high byte first.
#ifndef NQ_TESTING_SIM_MODBUS_H
#define NQ_TESTING_SIM_MODBUS_H

#include "sim_controller.h"

namespace nq::sim {

// The device addresses that answer.
inline constexpr int kSimModbusDevices[] = {1, 2};
inline constexpr int kSimModbusTableSize = 64;

void install_modbus(SimController& sim);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_MODBUS_H
