// The device file: one VirtualGripper per listed ctrl_io device.
#ifndef NQ_DRIVER_CTRL_IO_DEVICES_H
#define NQ_DRIVER_CTRL_IO_DEVICES_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "virtual_gripper.h"

// Reads the YAML device file; a later entry with an id already listed replaces the
// earlier device. Throws yaml-cpp's exceptions for a missing or malformed file, and
// ParameterRefused naming arm_configs for what is no regular file or larger than 1 MiB.
std::map<int32_t, std::shared_ptr<VirtualGripper>> load_ctrl_io_devices(const std::string& path);

#endif  // NQ_DRIVER_CTRL_IO_DEVICES_H
