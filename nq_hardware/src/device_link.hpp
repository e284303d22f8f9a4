// The arm's devices beside its joints, off the real-time loop: a thread of its own polls the
// gripper's and the I/O's state over the component's connection and sends their commands (a
// gripper move, an output, a clear of the arm's errors). The loop hands it commands and takes its
// latest poll without waiting; whatever the controller does, no cycle waits for it.
#ifndef NQ_HARDWARE_DEVICE_LINK_HPP
#define NQ_HARDWARE_DEVICE_LINK_HPP

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arm_interfaces.hpp"
#include "nq_hardware/arm_request.hpp"

namespace nq_hardware {

// One of the arm's own commands, handed by the loop (kinds and values: nq_hardware/arm_request.hpp).
struct ArmRequest {
    double id = 0;
    int kind = 0;
    double values[kRequestValues] = {};
    uint32_t joint_errors = 0, disabled_joints = 0;  // for a clear: as for want_clear()
    int joints = 0;
};

struct PolledState {
    double values[polled::kCount] = {};
    int64_t polled_ns[polled::kGroups] = {};  // steady clock of the group's last good poll; 0: none yet
};

class DeviceLink {
public:
    // name: the component's, for its log lines.
    DeviceLink(std::string name, const ArmInterfaces& interfaces);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // The link thread's: the connection to use from now on, and its end (before it is closed; a
    // request under way then fails as on any closed connection: the close never waits for it).
    void attach(int sock);
    void detach();
    // Returns once no request is under way on a detached connection: its descriptor may then be
    // closed without its number, taken by a new connection, being asked in its stead.
    void wait_idle();

    // The loop's, without waiting or allocating: they store, and pass_on() wakes this thread. The
    // value of command slot k (an index of the interfaces' commands) changed; for a clear, the
    // joints (bit j: joint j + 1) whose errors to clear and which to enable again.
    void want(std::size_t k, double value);
    void want_clear(uint32_t joint_errors, uint32_t disabled_joints);
    // A request, answered through the polled kRequestAnswered and kRequestResult (its id once done).
    void want_request(const ArmRequest& request);
    // The link thread's, each time the loop woke it: wakes this thread if a command came since the
    // last call. The loop's cycle then pays for one thread's wake, not two.
    void pass_on();
    // The latest poll; false while one is being stored (the caller keeps what it has).
    bool latest(PolledState* out) const;

private:
    void run();
    void send_commands(int sock);
    // The handed request, if a new one came: done on sock (none: -1) and answered.
    void serve_request(int sock);
    int perform(int sock, const ArmRequest& r);
    int clear(int sock, uint32_t errors, uint32_t disabled);
    int set_output(int sock, const ArmRequest& r);
    int read_tool_frame(int sock);
    void poll(int sock);
    void poll_gripper(int sock);
    void poll_io(int sock);
    void poll_tool(int sock);
    void store(int index, double value);
    void stamp(polled::Group group);
    // Logs the first failure of a run of them, and the recovery.
    void report(polled::Group group, int status, const char* what);
    void wake();
    // One request on sock, unless that connection was detached meanwhile (then kDetached).
    template <class Request>
    int request(int sock, Request&& ask);

    std::string name_;
    ArmInterfaces interfaces_;

    // Between the loop and this thread.
    std::vector<std::atomic<double>> wanted_;  // per command slot; NaN: none
    std::atomic<uint32_t> clear_seq_{0};
    std::atomic<uint32_t> clear_errors_{0}, clear_disabled_{0};
    std::atomic<uint64_t> request_seq_{0};  // odd while a request is stored
    std::atomic<double> request_id_{0};
    std::atomic<int> request_kind_{0};
    std::atomic<double> request_values_[kRequestValues] = {};
    std::atomic<uint32_t> request_errors_{0}, request_disabled_{0};
    std::atomic<int> request_joints_{0};
    std::atomic<uint64_t> poll_seq_{0};  // odd while a poll is stored
    std::atomic<double> values_[polled::kCount] = {};
    std::atomic<int64_t> polled_ns_[polled::kGroups] = {};
    std::atomic<uint32_t> wakes_{0};
    std::atomic<uint32_t> handed_{0};  // counts want() and want_clear()
    std::atomic<bool> quit_{false};
    uint32_t passed_ = 0;  // the link thread's: handed_ as pass_on() last woke this thread

    // The link thread sets them, this thread takes them, under the mutex (never held for a request).
    std::mutex socket_mutex_;
    // Held by this thread through each request, which wait_idle() waits for.
    std::mutex request_mutex_;
    int sock_ = -1;
    uint64_t attached_ = 0;  // counts attach(): a new connection polls and sends anew

    // This thread's only.
    std::vector<double> sent_;  // per command slot: what went out on this connection
    uint32_t clears_done_ = 0;
    uint64_t requests_done_ = 0;
    bool tool_frame_read_ = false;  // on this connection
    uint64_t connection_ = 0;
    bool gripper_absent_ = false;
    int failing_[polled::kGroups] = {};  // the status of a run of failures being reported; 0: none
    double last_gripper_m_ = 0;
    int64_t last_gripper_ns_ = 0;

    std::thread thread_;
};

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_DEVICE_LINK_HPP
