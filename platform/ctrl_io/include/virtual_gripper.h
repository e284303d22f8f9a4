// One gripper-like I/O device of libctrl_io, created without arguments.
//
// Stand-in: no device is attached. Each object records the commands it was given,
// and reports success for a command when the process-wide script says so (tests
// set it; by default no command succeeds).
#ifndef NQ_PLATFORM_CTRL_IO_VIRTUAL_GRIPPER_H
#define NQ_PLATFORM_CTRL_IO_VIRTUAL_GRIPPER_H

#include <functional>
#include <mutex>
#include <vector>

class __attribute__((visibility("default"))) VirtualGripper {
public:
    VirtualGripper();
    virtual ~VirtualGripper();
    // Starts command cmd on the device.
    virtual int command(int cmd);
    // Outcome of the last command: non-zero when it succeeded.
    virtual int status(int* out);

    // Commands given to this device so far, oldest first.
    std::vector<int> commands() const;

    // Decides the outcome of each device's last command (its argument; -1 when none
    // was given): non-zero for success. An empty script reports failure.
    using Script = std::function<int(int last_command)>;
    static void set_script(Script script);

private:
    mutable std::mutex mutex_;
    std::vector<int> commands_;
};

#endif  // NQ_PLATFORM_CTRL_IO_VIRTUAL_GRIPPER_H
