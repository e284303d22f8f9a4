// One gripper-like I/O device of libctrl_io, created without arguments.
#pragma once

class VirtualGripper {
public:
    VirtualGripper();
    virtual ~VirtualGripper();
    // Starts command cmd on the device.
    virtual int command(int cmd);
    // Outcome of the last command: non-zero when it succeeded.
    virtual int status(int* out);

private:
    int last_command_ = 0;
};
