#include "virtual_gripper.h"

VirtualGripper::VirtualGripper() = default;
VirtualGripper::~VirtualGripper() = default;

int VirtualGripper::command(int cmd) {
    last_command_ = cmd;
    return 0;
}

// No device is attached here: no command ever succeeds.
int VirtualGripper::status(int* out) {
    if (out) *out = 0;
    return 0;
}
