/*
 * Keeps a list of commands in each object under that object's lock, and works out a status on
 * demand by passing the newest one to a single process-wide script, which has its own lock.
 */
#include "virtual_gripper.h"

#include <utility>

namespace {

std::mutex& script_mutex() {
    static std::mutex m;
    return m;
}

VirtualGripper::Script& script() {
    static VirtualGripper::Script s;
    return s;
}

}  // namespace

VirtualGripper::VirtualGripper() = default;
VirtualGripper::~VirtualGripper() = default;

int VirtualGripper::command(int cmd) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.push_back(cmd);
    return 0;
}

int VirtualGripper::status(int* out) {
    int last = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!commands_.empty()) last = commands_.back();
    }
    int outcome = 0;
    {
        // The object's lock is already released, so the two are not nested here. The script runs
        // with script_mutex held and must not call status or set_script itself.
        std::lock_guard<std::mutex> lock(script_mutex());
        if (script()) outcome = script()(last);
    }
    if (out) *out = outcome;
    return 0;
}

std::vector<int> VirtualGripper::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

void VirtualGripper::set_script(Script s) {
    std::lock_guard<std::mutex> lock(script_mutex());
    script() = std::move(s);
}
