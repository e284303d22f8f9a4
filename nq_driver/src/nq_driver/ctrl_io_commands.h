// Commands for the configured ctrl_io devices.
#pragma once

// Starts command cmd on device id; nothing when no such device is configured.
void find_ctrl_io_device(int id, int cmd);
