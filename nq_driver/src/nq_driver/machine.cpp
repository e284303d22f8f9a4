#include "machine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "driver_state.h"
#include "pose_math.h"
#include "realtime_thread.h"
#include "udp_arm_state.h"

namespace {

constexpr double kArrivedDegrees = 0.6;
constexpr int32_t kMoveJWaitCycles = 4000;
constexpr int32_t kEndCheckCycles = 100;
constexpr double kSampleStep = 0.005;
// Mid-range real-time priority: above every ordinary thread, below the
// system's own real-time threads.
constexpr int kPlayerPriority = 50;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

void Machine::run() {
    // Its set-points must leave on time even while planners and perception keep
    // every core busy.
    request_realtime_scheduling(kPlayerPriority);
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(static_cast<int>(1000 * cycle));
    // Absolute deadlines: steps follow each other every period, with no drift from
    // the step's own time or the wake-up latency.
    auto next = clock::now();
    while (!shutdown_requested.load()) {
        step();
        next += period;
        const auto now = clock::now();
        if (next <= now) {
            next = now;  // a long step: go on at once, without a burst of late steps
            continue;
        }
        std::this_thread::sleep_until(next);
    }
}

void Machine::step() {
    switch (status.load()) {
        case kInit: step_init(); break;
        case kStandby: step_standby(); break;
        case kMoving: step_moving(); break;
        case kError:
            if (connected.load()) finish(kInit, kConnectionLost);
            break;
        default: break;
    }
}

bool Machine::measured(float out[7]) {
    switch (g_udp_arm_state.try_joint_positions(last_measured)) {
        case UdpArmStateRecord::Read::kState: has_measured = true; break;
        case UdpArmStateRecord::Read::kNone: has_measured = false; break;
        case UdpArmStateRecord::Read::kBusy: break;  // a push is being copied in: the previous one serves
    }
    if (!has_measured) return false;
    for (int j = 0; j < 7; ++j) out[j] = last_measured[j];
    return true;
}

// Standby only once connected and a pushed state is there to check arrivals against.
void Machine::step_init() {
    float joints[7];
    if (connected.load() && measured(joints)) finish(kStandby);
}

void Machine::step_standby() {
    if (job_request.load(std::memory_order_acquire)) {
        status.store(kMoving);
        if (job_kind.load() == kMoveJ) {
            active_kind.store(kMoveJ);
            movej_pending = true;
            movej_wait_cycles = 0;
        } else {
            active_kind.store(kTrajectory);
            traj_phase.store(kCountPoints);
            cycle_index = 0;
        }
        finishing = false;
    }
    if (!connected.load()) finish(kError, kConnectionLost);
}

void Machine::step_moving() {
    if (active_kind.load() == kMoveJ) {
        step_movej();
    } else if (cancel_ticket.load() == current_ticket) {
        // Canceled: nothing more is streamed; the arm stops at the last sample sent.
        say("------moveit_canceled-------");
        finish(kStandby, kCanceled);
        return;
    } else {
        step_trajectory();
    }
    if (!connected.load()) {
        movej_pending = false;
        finish(kError, kConnectionLost);
    }
}

void Machine::step_movej() {
    if (movej_pending) {
        float now_deg[7] = {};
        measured(now_deg);
        float target[7] = {};
        for (int j = 0; j < 6; ++j) target[j] = movej_target[j];
        target[6] = now_deg[6];  // a seven-joint arm keeps its seventh joint where it is
        int result;
        {
            auto sock = g_arm_socket.use();
            result = g_service.Service_Movej_Cmd(sock, target, movej_speed, 0, movej_trajectory_connect, movej_block);
        }
        if (result != 0) {
            std::printf("*******MoveJ Failed*******Error Code %u   ***\n", static_cast<uint32_t>(result));
            std::fflush(stdout);
        } else {
            say("*****MoveJ Success!**********");
        }
        finishing = true;
        movej_pending = false;
    }
    if (!finishing) return;
    ++movej_wait_cycles;
    float measured_deg[7] = {};
    bool arrived = measured(measured_deg);
    for (int j = 0; arrived && j < 6; ++j) {
        const float diff = std::fabs(measured_deg[j] - movej_target[j]);
        arrived = static_cast<double>(diff) < kArrivedDegrees;
    }
    if (arrived) {
        say("------moveJ success-------");
        movej_wait_cycles = 0;
        finish(kStandby);
    } else if (movej_wait_cycles > kMoveJWaitCycles) {
        movej_wait_cycles = 0;
        finish(kError, kNotArrived);
    }
}

void Machine::step_trajectory() {
    switch (traj_phase.load()) {
        case kCountPoints:
            point_count = static_cast<int32_t>(traj_joint[0].size());
            traj_phase.store(kBuild);
            break;
        case kBuild: build_samples(); break;
        case kStream: stream_sample(); break;
        case kEndCheck: end_check(); break;
        default: break;
    }
    if (finishing) finish(kStandby, traj_arrived ? kArrived : kNotArrived);
}

void Machine::build_samples() {
    const std::vector<double> times(traj_time.begin(), traj_time.begin() + point_count);
    for (int j = 0; j < 6; ++j) {
        const std::vector<double> values(traj_joint[j].begin(), traj_joint[j].begin() + point_count);
        spline.build(times.data(), values.data(), point_count);
        auto& samples = traj_joint[j];
        samples.clear();
        if (j == 5) traj_time.clear();
        sample_t = -kSampleStep;
        while (traj_duration > sample_t) {
            sample_t += kSampleStep;
            samples.push_back(spline.evaluate(sample_t));
            if (j == 5) traj_time.push_back(sample_t);
        }
    }
    cycle_index = 0;
    point_count = static_cast<int32_t>(traj_joint[0].size());
    traj_phase.store(kStream);
}

void Machine::stream_sample() {
    if (cycle_index >= point_count) {
        traj_phase.store(kEndCheck);
        cycle_index = 0;
        return;
    }
    float measured_deg[7] = {};
    measured(measured_deg);
    float sample[7] = {};
    for (int j = 0; j < 6; ++j) {
        sample[j] = static_cast<float>(kRadToDeg * traj_joint[j][cycle_index]);
        cmd_joint[j].store(static_cast<double>(sample[j]) * kDegToRad, std::memory_order_relaxed);
    }
    sample[6] = measured_deg[6];
    cmd_joint[6].store(static_cast<double>(sample[6]) * kDegToRad, std::memory_order_relaxed);
    {
        auto sock = g_arm_socket.use();
        g_service.Service_Movej_CANFD_With_Radio(sock, sample, true, 0.0f, 0, 0);
    }
    ++cycle_index;
}

void Machine::end_check() {
    float measured_deg[7] = {};
    bool arrived = measured(measured_deg) && point_count > 0;
    for (int j = 0; arrived && j < 6; ++j) {
        arrived = std::fabs(static_cast<double>(measured_deg[j]) - kRadToDeg * traj_joint[j].back()) < kArrivedDegrees;
    }
    traj_arrived = arrived;
    if (arrived) {
        say("------moveit_success-------");
        finishing = true;
        cycle_index = 0;
    } else if (cycle_index > kEndCheckCycles) {
        finishing = true;
        cycle_index = 0;
        say("------moveit_success---time out----");
    }
    ++cycle_index;
}

void Machine::finish(int32_t new_status, Outcome how) {
    finishing = false;
    // Only a job handed over in full frees the claim; a requester still writing (or a
    // hold) keeps it.
    const bool had_job = job_request.exchange(false, std::memory_order_acq_rel);
    if (had_job) record_outcome(current_ticket, how);
    goal_active.store(false);
    if (had_job) claimed.store(false, std::memory_order_release);
    // Last: a requester that sees standby finds the player free.
    status.store(new_status);
}

void Machine::record_outcome(Ticket ticket, Outcome how) {
    std::lock_guard<std::mutex> lock(outcomes_mutex);
    outcomes[ticket % outcomes.size()] = Ended{ticket, how};
}

Machine::Outcome Machine::outcome(Ticket ticket) const {
    std::lock_guard<std::mutex> lock(outcomes_mutex);
    const Ended& e = outcomes[ticket % outcomes.size()];
    return e.ticket == ticket ? e.how : kRunning;
}

bool Machine::hold() {
    bool expected = false;
    if (!claimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    if (job_request.load() || status.load() == kMoving) {
        release();
        return false;
    }
    return true;
}

bool Machine::try_claim() {
    bool expected = false;
    if (!claimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    if (status.load() != kStandby || job_request.load()) {
        claimed.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

bool Machine::request_movej(const float target_degrees[6], uint8_t speed, Ticket* ticket) {
    if (!try_claim()) return false;
    current_ticket = next_ticket.fetch_add(1) + 1;
    if (ticket) *ticket = current_ticket;
    for (int j = 0; j < 6; ++j) movej_target[j] = target_degrees[j];
    movej_speed = speed;
    movej_trajectory_connect = 0;
    movej_block = true;
    job_kind.store(kMoveJ);
    job_request.store(true, std::memory_order_release);
    return true;
}

bool Machine::request_trajectory(const std::vector<double>& times, const std::array<std::vector<double>, 6>& joints,
                                 double duration, Ticket* ticket) {
    if (times.size() < 3) return false;
    for (const auto& joint : joints) {
        if (joint.size() != times.size()) return false;
    }
    if (!try_claim()) return false;
    current_ticket = next_ticket.fetch_add(1) + 1;
    if (ticket) *ticket = current_ticket;
    traj_time = times;
    traj_joint = joints;
    traj_duration = duration;
    job_kind.store(kTrajectory);
    goal_active.store(true);  // before the request: the player may end the job at once
    job_request.store(true, std::memory_order_release);
    return true;
}
