/*
 * Runs the slow controller requests on a thread of its own, run(), while callers only exchange
 * atomics with it. Commands go in through want(), want_clear() and want_request(), and pass_on()
 * wakes the thread, which sends what changed, answers the latest request and polls the devices
 * about every 100 ms. Polled values and request answers come back through one sequence-numbered
 * store that latest() copies. The socket is lent by attach(), and each controller call goes
 * through request(), which checks that the loan still stands; before the socket's number can be
 * reused, detach() and then wait_idle() must be called, in that order.
 */
#include "device_link.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <rclcpp/logging.hpp>

#include "hardware_parameters.hpp"
#include "nq_commands.h"
#include "nq_force.h"
#include "nq_gripper.h"
#include "nq_io.h"
#include "nq_motion.h"
#include "push_receiver.hpp"
#include "wake_word.hpp"

namespace nq_hardware {

namespace {

using namespace polled;

// A poll round reads the gripper and the I/O: a few queued requests, each leaving at the
// library's pace (one per 20 ms on a connection).
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
// How long a gripper move waits for the controller's acceptance (not for the move).
constexpr int kGripperAcceptS = 3;
// The controller's gripper range: 0 closed .. 1000 open at the finger's whole travel.
constexpr double kGripperRange = 1000.0;
// Stands for "no value yet", in commands and in polled state alike. It compares unequal even to
// itself, so it has to be tested with isnan().
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The status of a request not made: its connection had ended (on purpose, or lost, which the
// link reports). Nothing to say of it.
constexpr int kDetached = std::numeric_limits<int>::min();

rclcpp::Logger logger() { return rclcpp::get_logger("nq_hardware"); }

// Indexed by Group, so the order here has to follow the enum's.
const char* kGroupWhat[kGroups] = {"the controller's I/O", "the tool's I/O", "the gripper", "the tool frame"};

// The default catches the gripper and would catch the tool frame's group too; report() is only
// called for the I/O, the tool and the gripper.
int status_index(Group group) {
    switch (group) {
        case kIo: return kIoStatus;
        case kToolGroup: return kToolStatus;
        default: return kGripperStatus;
    }
}

}  // namespace

// The command vectors get their final size here: atomics cannot be moved, so wanted_ could not
// grow later.
DeviceLink::DeviceLink(std::string name, const ArmInterfaces& interfaces)
    : name_(std::move(name)),
      interfaces_(interfaces),
      wanted_(interfaces.commands.size()),
      sent_(interfaces.commands.size(), kNaN) {
    for (auto& w : wanted_) w.store(kNaN);
    for (auto& v : values_) v.store(kNaN);
    // Started last, once every slot holds NaN, because run() reads these members at once.
    thread_ = std::thread([this] { run(); });
}

// quit_ is set before the wake, so the woken loop sees it. The join still waits for a request
// under way to return, and for the rest of that round.
DeviceLink::~DeviceLink() {
    quit_.store(true);
    wake();
    if (thread_.joinable()) thread_.join();
}

void DeviceLink::wake() { wake_one(wakes_); }

// The count tells two connections apart even when the system gives the new one the old descriptor
// number: socket 7 closed and opened again as 7 still raises attached_, and run() starts afresh.
void DeviceLink::attach(int sock) {
    {
        std::lock_guard<std::mutex> lock(socket_mutex_);
        sock_ = sock;
        ++attached_;
    }
    wake();
}

// Takes only the short mutex, so it returns while a request is still running. Later requests of
// the same round then get kDetached.
void DeviceLink::detach() {
    std::lock_guard<std::mutex> lock(socket_mutex_);
    sock_ = -1;
}

// Taking and dropping the mutex is the whole wait. It holds only after detach(): a request that
// gets the mutex later finds the socket gone and asks nothing, whereas on an attached socket the
// next one could start right away.
void DeviceLink::wait_idle() { std::lock_guard<std::mutex> idle(request_mutex_); }

// Lock order is request_mutex_, then socket_mutex_. The socket is checked with request_mutex_
// already held, so no request can slip in between a detach() and the end of wait_idle(). The inner
// lock is dropped before ask() runs, or detach() would wait as long as the controller takes.
// Returns the library's status, or kDetached with nothing sent.
template <class Request>
int DeviceLink::request(int sock, Request&& ask) {
    std::lock_guard<std::mutex> busy(request_mutex_);
    {
        std::lock_guard<std::mutex> lock(socket_mutex_);
        if (sock_ != sock || attached_ != connection_) return kDetached;
    }
    return ask();
}

void DeviceLink::want(std::size_t k, double value) {
    wanted_[k].store(value, std::memory_order_release);
    handed_.fetch_add(1, std::memory_order_release);
}

// The masks are published by the release on clear_seq_. Two calls before the thread looks become
// one clear, with the later masks.
void DeviceLink::want_clear(uint32_t joint_errors, uint32_t disabled_joints) {
    clear_errors_.store(joint_errors, std::memory_order_relaxed);
    clear_disabled_.store(disabled_joints, std::memory_order_relaxed);
    clear_seq_.fetch_add(1, std::memory_order_release);
    handed_.fetch_add(1, std::memory_order_release);
}

// Writer of a sequence lock, for one calling thread: from 4 the number goes to 5 while the fields
// change and to 6 once they are whole. There is one place for a request, so a second one stored
// before the first is taken replaces it, and the first id is never answered.
void DeviceLink::want_request(const ArmRequest& r) {
    const uint64_t s = request_seq_.load(std::memory_order_relaxed);
    request_seq_.store(s + 1, std::memory_order_relaxed);
    // Keeps the field stores behind the odd number; without it the reader could pick up a new
    // field under the old even number and take a mixed request for a whole one.
    std::atomic_thread_fence(std::memory_order_release);
    request_id_.store(r.id, std::memory_order_relaxed);
    request_kind_.store(r.kind, std::memory_order_relaxed);
    for (int k = 0; k < kRequestValues; ++k) request_values_[k].store(r.values[k], std::memory_order_relaxed);
    request_errors_.store(r.joint_errors, std::memory_order_relaxed);
    request_disabled_.store(r.disabled_joints, std::memory_order_relaxed);
    request_joints_.store(r.joints, std::memory_order_relaxed);
    request_seq_.store(s + 2, std::memory_order_release);
    handed_.fetch_add(1, std::memory_order_release);
}

// Any number of commands since the last call cost one wake. passed_ is a plain integer, so one
// thread only may call this. A command that comes after the load is left to the next call.
void DeviceLink::pass_on() {
    const uint32_t handed = handed_.load(std::memory_order_acquire);
    if (handed == passed_) return;
    passed_ = handed;
    wake();
}

// Reader of the sequence lock: the copy counts only if the number was even and is unchanged
// afterwards. It gives up after four tries rather than wait, and leaves *out untouched. Each value
// is stored under its own sequence, so a copy made in the middle of a poll can hold the new
// position beside the previous velocity.
bool DeviceLink::latest(PolledState* out) const {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint64_t before = poll_seq_.load(std::memory_order_acquire);
        if (before & 1) continue;
        PolledState s;
        // Acquire loads keep the second look at the number from moving ahead of the values it has
        // to vouch for.
        for (int k = 0; k < kCount; ++k) s.values[k] = values_[k].load(std::memory_order_acquire);
        for (int g = 0; g < kGroups; ++g) s.polled_ns[g] = polled_ns_[g].load(std::memory_order_acquire);
        if (poll_seq_.load(std::memory_order_relaxed) != before) continue;
        *out = s;
        return true;
    }
    return false;
}

// Only this thread stores: each value goes out inside an odd sequence, as the push's do.
void DeviceLink::store(int index, double value) {
    const uint64_t s = poll_seq_.load(std::memory_order_relaxed);
    poll_seq_.store(s + 1, std::memory_order_relaxed);
    // The release makes the odd number visible to whoever reads this value, so latest() then finds
    // the number changed and drops its copy.
    values_[index].store(value, std::memory_order_release);
    poll_seq_.store(s + 2, std::memory_order_release);
}

// Called after the group's values are stored, so a reader that sees the new time also has those
// values. A failed poll leaves the old time, which shows how stale the values are.
void DeviceLink::stamp(Group group) {
    const uint64_t s = poll_seq_.load(std::memory_order_relaxed);
    poll_seq_.store(s + 1, std::memory_order_relaxed);
    polled_ns_[group].store(steady_ns(), std::memory_order_release);
    poll_seq_.store(s + 2, std::memory_order_release);
}

// Commands and polls of a group share one failing_ entry. The statuses 0, -4, -4, 0 give one error
// line and one recovery line; a change from one failure to another is stored but not logged.
// kDetached leaves both the stored status and the run of failures as they were.
void DeviceLink::report(Group group, int status, const char* what) {
    if (status == kDetached) return;
    store(status_index(group), status);
    if (status != 0 && failing_[group] == 0)
        RCLCPP_ERROR(logger(), "%s: %s got status %d; the joints go on, %s is asked again every %lld ms", name_.c_str(),
                     what, status, kGroupWhat[group], static_cast<long long>(kPollPeriod.count()));
    else if (status == 0 && failing_[group] != 0)
        RCLCPP_INFO(logger(), "%s: %s answers again", name_.c_str(), kGroupWhat[group]);
    failing_[group] = status;
}

// One round takes the socket, sends commands, answers a request, polls if it is time, then sleeps
// until the next poll or a wake.
void DeviceLink::run() {
    auto next_poll = std::chrono::steady_clock::now();
    while (!quit_.load()) {
        // Read before any work is looked for, so that a wake during the round is measured against
        // this older ticket and not slept through.
        const uint32_t ticket = wakes_.load(std::memory_order_acquire);
        int sock = -1;
        uint64_t attached = 0;
        {
            std::lock_guard<std::mutex> lock(socket_mutex_);
            sock = sock_;
            attached = attached_;
        }
        if (sock >= 0) {
            if (attached != connection_) {
                // A new connection starts clean: what was asked of the one before is not played
                // again on it (a command goes out when it changes), and a device missing there
                // may be here.
                connection_ = attached;
                for (std::size_t k = 0; k < sent_.size(); ++k) sent_[k] = wanted_[k].load();
                gripper_absent_ = false;
                for (int& f : failing_) f = 0;
                // A clear handed over before this connection is dropped like the commands above.
                // requests_done_ is left alone, because a request needs an answer whichever
                // connection it meets.
                clears_done_ = clear_seq_.load(std::memory_order_acquire);
                tool_frame_read_ = false;
                // Zero means that the gripper has not answered on this connection yet: the first
                // reading then gets velocity 0, and a failure before it marks the gripper absent.
                last_gripper_ns_ = 0;
                next_poll = std::chrono::steady_clock::now();
            }
            // The link's close waits for a request under way only once it has stopped the arm,
            // and the next one sees the connection detached.
            send_commands(sock);
            serve_request(sock);
            if (std::chrono::steady_clock::now() >= next_poll) {
                poll(sock);
                // Counted from the end of the poll: one that takes 80 ms is followed by the next
                // about 180 ms after its own start.
                next_poll = std::chrono::steady_clock::now() + kPollPeriod;
            }
        } else {
            // Without a connection a request is still answered, as refused or not connected, so
            // that whoever asked does not wait for its id in vain.
            serve_request(-1);
        }
        // A wake cuts the pause short. A command that comes 40 ms after a poll is sent at once,
        // and the thread then sleeps the remaining 60 ms or so.
        const auto pause = sock >= 0 ? next_poll - std::chrono::steady_clock::now()
                                     : std::chrono::steady_clock::duration(std::chrono::seconds(1));
        sleep_on(wakes_, ticket, pause);
    }
}

// A pending clear goes out before the slots. A slot is sent when its value is set and differs from
// what last went out on this connection.
void DeviceLink::send_commands(int sock) {
    if (const uint32_t seq = clear_seq_.load(std::memory_order_acquire); seq != clears_done_) {
        // Marked done before it is tried, so a failed clear is logged and not repeated, unlike a
        // refused slot command.
        clears_done_ = seq;
        const uint32_t errors = clear_errors_.load(std::memory_order_relaxed);
        const uint32_t disabled = clear_disabled_.load(std::memory_order_relaxed);
        const int status = clear(sock, errors, disabled);
        if (status == kDetached) {
            // The clear is for the arm as it was on that connection.
        } else if (status == 0)
            RCLCPP_INFO(logger(), "%s: the arm's errors are cleared", name_.c_str());
        else
            RCLCPP_ERROR(logger(), "%s: clearing the arm's errors got status %d", name_.c_str(), status);
    }
    for (std::size_t k = 0; k < sent_.size(); ++k) {
        const double v = wanted_[k].load(std::memory_order_acquire);
        if (std::isnan(v) || v == sent_[k]) continue;
        const CommandSlot& slot = interfaces_.commands[k];
        const auto channel = static_cast<uint8_t>(slot.index);
        int status = 0;
        Group group = kIo;
        switch (slot.drive) {
            case Drive::kClearErrors:
            case Drive::kRequestId:
            case Drive::kRequestKind:
            // Nothing is sent for these slots here; clears and requests arrive through
            // want_clear() and want_request(). The continue belongs to the for loop and skips the
            // report and sent_ below.
            case Drive::kRequestValue: continue;
            case Drive::kDigitalOutput:
                // Halfway counts as on: 0.5 switches the output on, 0.49 off.
                status = request(sock, [&] { return Set_DO_State(sock, channel, v >= 0.5, true); });
                break;
            case Drive::kAnalogOutput:
                status = request(sock, [&] { return Set_AO_State(sock, channel, static_cast<float>(v), true); });
                break;
            case Drive::kToolDigitalOutput:
                group = kToolGroup;
                status = request(sock, [&] { return Set_Tool_DO_State(sock, channel, v >= 0.5, true); });
                break;
            case Drive::kGripperPosition: {
                group = kGripper;
                if (gripper_absent_) continue;
                const double travel = interfaces_.gripper_travel;
                // With a travel of 0.08, a command of 0.02 becomes 250 units, and 0.1 is held at
                // 1000. The request below raises 0 units to 1.
                const int units = static_cast<int>(std::lround(std::clamp(v / travel, 0.0, 1.0) * kGripperRange));
                // Already there: a move to where it is would only be refused while it moves.
                const double at = values_[kGripperPosition].load(std::memory_order_relaxed);
                // Compared in whole units, the resolution of the command. The break leaves status
                // 0, so the slot counts as sent without a request.
                if (!std::isnan(at) && std::lround(at / travel * kGripperRange) == units) break;
                status = request(
                    sock, [&] { return Set_Gripper_Position(sock, std::max(units, 1), false, kGripperAcceptS); });
                break;
            }
        }
        report(group, status, slot.interface.c_str());
        // A refused command is tried again at the next round: the last one a controller asked for.
        if (status == 0) sent_[k] = v;
    }
}

// Bit j stands for joint j + 1: errors 0b101 clears joints 1 and 3. A joint in both masks has its
// error cleared before it is enabled. With both masks 0 only the arm's own errors are cleared.
int DeviceLink::clear(int sock, uint32_t errors, uint32_t disabled) {
    // The joints first, then the arm's own errors, which a joint's may have raised; every step is
    // tried, and the first failure kept.
    int status = 0;
    // The statuses 0, -2, 0, -5 end as -2. The request is made before this is called, so an
    // earlier failure skips no step.
    const auto keep_first = [&status](int s) { status = status != 0 ? status : s; };
    for (int j = 0; j < pushed::kJoints; ++j) {
        const auto joint = static_cast<unsigned char>(j + 1);
        if (errors & (1u << j)) keep_first(request(sock, [&] { return Set_Joint_Err_Clear(sock, joint, true); }));
        if (disabled & (1u << j))
            keep_first(request(sock, [&] { return Set_Joint_EN_State(sock, joint, true, true); }));
    }
    keep_first(request(sock, [&] { return Clear_System_Err(sock, true); }));
    return status;
}

// Reader of want_request()'s sequence lock. Each request taken here gets exactly one answer,
// whatever its outcome.
void DeviceLink::serve_request(int sock) {
    const uint64_t seq = request_seq_.load(std::memory_order_acquire);
    if (seq == requests_done_ || (seq & 1)) return;
    ArmRequest r;
    r.id = request_id_.load(std::memory_order_relaxed);
    r.kind = request_kind_.load(std::memory_order_relaxed);
    for (int k = 0; k < kRequestValues; ++k) r.values[k] = request_values_[k].load(std::memory_order_relaxed);
    r.joint_errors = request_errors_.load(std::memory_order_relaxed);
    r.disabled_joints = request_disabled_.load(std::memory_order_relaxed);
    r.joints = request_joints_.load(std::memory_order_relaxed);
    // Keeps the field loads above ahead of the second look at the number, which would otherwise
    // prove nothing about them.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Stored meanwhile: taken at the next round.
    if (request_seq_.load(std::memory_order_relaxed) != seq) return;
    // Marked before it is carried out, so a failed request is not repeated. One stored meanwhile
    // has another number and is taken next round.
    requests_done_ = seq;
    int result = kResultNotConnected;
    // Checked before the connection, so a malformed request is answered as refused even when no
    // arm is connected.
    if (const std::string refusal = request_refusal(r.kind, r.values); !refusal.empty()) {
        RCLCPP_ERROR(logger(), "%s: request %.0f refused: %s", name_.c_str(), r.id, refusal.c_str());
        result = kResultRefused;
    } else if (sock >= 0) {
        result = perform(sock, r);
        if (result == kDetached) result = kResultNotConnected;
    }
    // The result goes before the id: a reader that finds its id answered must not find the
    // previous request's result beside it.
    store(kRequestResult, result);
    store(kRequestAnswered, r.id);
}

// Returns the library's status, 0 for done, or one of the kResult codes; kDetached may pass
// through and is translated by serve_request(). A kind without a case ends as refused.
int DeviceLink::perform(int sock, const ArmRequest& r) {
    switch (static_cast<RequestKind>(r.kind)) {
        case RequestKind::kClearErrors: return clear(sock, r.joint_errors, r.disabled_joints);
        case RequestKind::kStop: {
            const int status = request(sock, [&] { return Move_Stop_Cmd(sock, true); });
            RCLCPP_WARN(logger(), "%s: the arm is stopped on request (status %d); it takes no set-point until cleared",
                        name_.c_str(), status);
            return status;
        }
        case RequestKind::kZeroForce: return request(sock, [&] { return Clear_Force_Data(sock, true); });
        case RequestKind::kToolFrame: {
            const std::string name = decode_frame_name(r.values[0], r.values[1]);
            if (name.empty()) return kResultRefused;
            const int status = request(sock, [&] { return Change_Tool_Frame(sock, name.c_str(), true); });
            // Read back whatever the answer: the frame in use is what the arm says it is.
            const int read = read_tool_frame(sock);
            // A failed change outweighs the read-back; a change that went well still counts as
            // failed if the frame could not be read.
            return status != 0 ? status : read;
        }
        case RequestKind::kSetOutput: return set_output(sock, r);
        case RequestKind::kCollisionStage: {
            const int stage = static_cast<int>(r.values[0]);
            return request(sock, [&] { return Set_Collision_Stage(sock, stage, true); });
        }
        case RequestKind::kEnableJoints: {
            int status = 0;
            // Stops at the first failure and undoes nothing: if joint 3 refuses, joints 1 and 2
            // keep their new state and the later ones are not asked.
            for (int j = 1; j <= std::min(r.joints, pushed::kJoints) && status == 0; ++j)
                status = request(sock, [&] {
                    return Set_Joint_EN_State(sock, static_cast<unsigned char>(j), r.values[0] != 0, true);
                });
            return status;
        }
    }
    return kResultRefused;
}

// Sent, then read back: done only once the arm reports the output at the value asked.
int DeviceLink::set_output(int sock, const ArmRequest& r) {
    const auto where = static_cast<OutputKind>(static_cast<int>(r.values[0]));
    const auto channel = static_cast<uint8_t>(r.values[1]);
    const double v = r.values[2];
    // Channels count from 1 and the arrays from 0: channel 3 is element 2.
    const int k = channel - 1;
    if (where == OutputKind::kToolDigital) {
        int status = request(sock, [&] { return Set_Tool_DO_State(sock, channel, v != 0, true); });
        float mode[kToolChannels] = {}, state[kToolChannels] = {};
        if (status == 0) status = request(sock, [&] { return Get_Tool_IO_State_Block(sock, mode, state); });
        if (status != 0) return status;
        // Stored before the comparison, so the polled state shows what the arm reports even when
        // the request ends as not read back.
        store(kToolIo + k, state[k]);
        return state[k] == static_cast<float>(v) ? 0 : kResultNotReadBack;
    }
    // Whatever is neither a tool nor a controller digital output is handled as an analog one, here
    // and in the read-back.
    int status = where == OutputKind::kControllerDigital
                     ? request(sock, [&] { return Set_DO_State(sock, channel, v != 0, true); })
                     : request(sock, [&] { return Set_AO_State(sock, channel, static_cast<float>(v), true); });
    int dout[kDigitalOutputs] = {};
    float aout[4] = {};  // the query writes three
    if (status == 0) status = request(sock, [&] { return Get_IO_Output_Block(sock, dout, aout); });
    if (status != 0) return status;
    if (where == OutputKind::kControllerDigital) {
        store(kDigitalOutput + k, dout[k]);
        return dout[k] == static_cast<int>(v) ? 0 : kResultNotReadBack;
    }
    // Asked for 2.5004 V and read back as 2.500, the output counts as done; at 2.498 the
    // difference of 0.0024 is too much.
    store(kAnalogOutput + k, aout[k]);
    // The controller keeps thousandths of a volt.
    return std::fabs(aout[k] - v) <= 0.0015 ? 0 : kResultNotReadBack;
}

// Once read, the frame is not polled again on this connection; only a tool frame request reads it
// anew. A failure leaves tool_frame_read_ false, so poll() keeps trying.
int DeviceLink::read_tool_frame(int sock) {
    FRAME frame{};
    const int status = request(sock, [&] { return Get_Current_Tool_Frame(sock, &frame); });
    if (status != 0) return status;
    // Ends the name inside its array whatever the controller filled in, since it is read as a
    // string next.
    frame.frame_name[sizeof frame.frame_name - 1] = '\0';
    double two[2] = {};
    encode_frame_name(frame.frame_name, two);
    store(kToolFrame, two[0]);
    store(kToolFrame + 1, two[1]);
    stamp(kRequests);
    tool_frame_read_ = true;
    return 0;
}

// Asks only for the groups that the interfaces use. The groups are independent: one that fails
// does not keep the next from being polled.
void DeviceLink::poll(int sock) {
    if (interfaces_.polls[kRequests] && !tool_frame_read_) read_tool_frame(sock);
    if (interfaces_.polls[kGripper] && !gripper_absent_) poll_gripper(sock);
    if (interfaces_.polls[kIo]) poll_io(sock);
    if (interfaces_.polls[kToolGroup]) poll_tool(sock);
}

void DeviceLink::poll_gripper(int sock) {
    GripperState g{};
    const int status = request(sock, [&] { return Get_Gripper_State_Block(sock, &g); });
    // Has to come before the test for an absent gripper, or a connection that ends during the
    // first poll would mark the gripper missing.
    if (status == kDetached) return;
    if (status != 0 && last_gripper_ns_ == 0) {
        // Never answered on this connection: the arm has no gripper there.
        gripper_absent_ = true;
        store(kGripperStatus, status);
        RCLCPP_ERROR(logger(),
                     "%s: no gripper answers on this arm (status %d): %s reads NaN and its commands are not sent "
                     "until the arm connects again",
                     name_.c_str(), status, interfaces_.gripper_joint.c_str());
        return;
    }
    if (status != 0) return report(kGripper, status, "the gripper's state");
    const int64_t now = steady_ns();
    // A reading of 250 with a travel of 0.08 gives 0.02, the reverse of the scaling in
    // send_commands().
    const double position = std::clamp(g.actpos / kGripperRange, 0.0, 1.0) * interfaces_.gripper_travel;
    double velocity = 0;
    // The mean speed between two good polls: from 0.020 to 0.024 in 0.1 s is 0.04 per second.
    // After failed polls the interval covers the whole gap.
    if (last_gripper_ns_ != 0 && now > last_gripper_ns_)
        velocity = (position - last_gripper_m_) / (static_cast<double>(now - last_gripper_ns_) * 1e-9);
    last_gripper_m_ = position;
    last_gripper_ns_ = now;
    store(kGripperPosition, position);
    store(kGripperVelocity, velocity);
    store(kGripperEffort, g.current_force);
    stamp(kGripper);
    report(kGripper, 0, "the gripper's state");
}

void DeviceLink::poll_io(int sock) {
    int di[kDigitalInputs] = {};
    float ai[kAnalogInputs] = {};
    int dout[kDigitalOutputs] = {};
    float aout[4] = {};  // the query writes three
    int status = request(sock, [&] { return Get_IO_Input_Block(sock, di, ai); });
    if (status == 0) status = request(sock, [&] { return Get_IO_Output_Block(sock, dout, aout); });
    // Nothing is stored unless both reads succeed, so a failure keeps the previous inputs, outputs
    // and time together.
    if (status != 0) return report(kIo, status, "the I/O state");
    for (int k = 0; k < kDigitalInputs; ++k) store(kDigitalInput + k, di[k]);
    for (int k = 0; k < kAnalogInputs; ++k) store(kAnalogInput + k, ai[k]);
    for (int k = 0; k < kDigitalOutputs; ++k) store(kDigitalOutput + k, dout[k]);
    for (int k = 0; k < kAnalogOutputs; ++k) store(kAnalogOutput + k, aout[k]);
    stamp(kIo);
    report(kIo, 0, "the I/O state");
}

void DeviceLink::poll_tool(int sock) {
    float mode[kToolChannels] = {};
    float state[kToolChannels] = {};
    const int status = request(sock, [&] { return Get_Tool_IO_State_Block(sock, mode, state); });
    // The previous values and time stay in place on failure; only the status changes.
    if (status != 0) return report(kToolGroup, status, "the tool's I/O state");
    for (int k = 0; k < kToolChannels; ++k) {
        store(kToolIo + k, state[k]);
        store(kToolMode + k, mode[k]);
    }
    stamp(kToolGroup);
    report(kToolGroup, 0, "the tool's I/O state");
}

}  // namespace nq_hardware
