// Commands for the configured ctrl_io devices.
#ifndef NQ_DRIVER_CTRL_IO_COMMANDS_H
#define NQ_DRIVER_CTRL_IO_COMMANDS_H

#include <cstdint>
#include <map>
#include <memory>

class VirtualGripper;

// Starts command cmd on device id; nothing when no such device is configured.
void find_ctrl_io_device(const std::map<int32_t, std::shared_ptr<VirtualGripper>>& devices, int id, int cmd);

#endif  // NQ_DRIVER_CTRL_IO_COMMANDS_H
