#include "machine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "driver_context.h"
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
// How long a job waits for a connected player's first step (a 5 ms cycle; a busy
// machine may run it late).
constexpr auto kFirstStepLimit = std::chrono::seconds(1);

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
    const auto period = std::chrono::milliseconds(static_cast<int>(1000 * cycle_));
    // Absolute deadlines: steps follow each other every period, with no drift from
    // the step's own time or the wake-up latency.
    auto next = clock::now();
    while (!shutdown_requested_.load()) {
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
    switch (status_.load()) {
        case kInit: step_init(); break;
        case kStandby: step_standby(); break;
        case kMoving: step_moving(); break;
        case kError:
            if (connected_.load()) finish(kInit, kConnectionLost);
            break;
        default: break;
    }
}

bool Machine::measured(float out[7]) {
    switch (ctx_.udp_arm_state.try_joint_positions(last_measured_)) {
        case UdpArmStateRecord::Read::kState: has_measured_ = true; break;
        case UdpArmStateRecord::Read::kNone: has_measured_ = false; break;
        case UdpArmStateRecord::Read::kBusy: break;  // a push is being copied in: the previous one serves
    }
    if (!has_measured_) return false;
    for (int j = 0; j < 7; ++j) out[j] = last_measured_[j];
    return true;
}

// Standby only once connected and a pushed state is there to check arrivals against.
void Machine::step_init() {
    float joints[7];
    if (connected_.load() && measured(joints)) finish(kStandby);
}

void Machine::step_standby() {
    if (job_request_.load(std::memory_order_acquire)) {
        status_.store(kMoving);
        if (job_kind_.load() == kMoveJ) {
            active_kind_.store(kMoveJ);
            movej_pending_ = true;
            movej_wait_cycles_ = 0;
        } else {
            active_kind_.store(kTrajectory);
            traj_phase_.store(kCountPoints);
            cycle_index_ = 0;
        }
        finishing_ = false;
    }
    if (!connected_.load()) finish(kError, kConnectionLost);
}

void Machine::step_moving() {
    if (active_kind_.load() == kMoveJ) {
        step_movej();
    } else if (cancel_ticket_.load() == current_ticket_) {
        // Canceled: nothing more is streamed; the arm stops at the last sample sent.
        say("------moveit_canceled-------");
        finish(kStandby, kCanceled);
        return;
    } else {
        step_trajectory();
    }
    if (!connected_.load()) {
        movej_pending_ = false;
        finish(kError, kConnectionLost);
    }
}

void Machine::step_movej() {
    if (movej_pending_) {
        float now_deg[7] = {};
        measured(now_deg);
        float target[7] = {};
        for (int j = 0; j < 6; ++j) target[j] = movej_target_[j];
        target[6] = now_deg[6];  // a seven-joint arm keeps its seventh joint where it is
        int result;
        {
            auto sock = ctx_.arm_socket.use();
            result =
                ctx_.service.Service_Movej_Cmd(sock, target, movej_speed_, 0, movej_trajectory_connect_, movej_block_);
        }
        if (result != 0) {
            std::printf("*******MoveJ Failed*******Error Code %u   ***\n", static_cast<uint32_t>(result));
            std::fflush(stdout);
        } else {
            say("*****MoveJ Success!**********");
        }
        finishing_ = true;
        movej_pending_ = false;
    }
    if (!finishing_) return;
    ++movej_wait_cycles_;
    float measured_deg[7] = {};
    bool arrived = measured(measured_deg);
    for (int j = 0; arrived && j < 6; ++j) {
        const float diff = std::fabs(measured_deg[j] - movej_target_[j]);
        arrived = static_cast<double>(diff) < kArrivedDegrees;
    }
    if (arrived) {
        say("------moveJ success-------");
        movej_wait_cycles_ = 0;
        finish(kStandby);
    } else if (movej_wait_cycles_ > kMoveJWaitCycles) {
        movej_wait_cycles_ = 0;
        finish(kError, kNotArrived);
    }
}

void Machine::step_trajectory() {
    switch (traj_phase_.load()) {
        case kCountPoints:
            point_count_ = static_cast<int32_t>(traj_joint_[0].size());
            traj_phase_.store(kBuild);
            break;
        case kBuild: build_samples(); break;
        case kStream: stream_sample(); break;
        case kEndCheck: end_check(); break;
        default: break;
    }
    if (finishing_) finish(kStandby, traj_arrived_ ? kArrived : kNotArrived);
}

void Machine::build_samples() {
    const std::vector<double> times(traj_time_.begin(), traj_time_.begin() + point_count_);
    for (int j = 0; j < 6; ++j) {
        const std::vector<double> values(traj_joint_[j].begin(), traj_joint_[j].begin() + point_count_);
        spline_.build(times.data(), values.data(), point_count_);
        auto& samples = traj_joint_[j];
        samples.clear();
        if (j == 5) traj_time_.clear();
        sample_t_ = -kSampleStep;
        while (traj_duration_ > sample_t_) {
            sample_t_ += kSampleStep;
            samples.push_back(spline_.evaluate(sample_t_));
            if (j == 5) traj_time_.push_back(sample_t_);
        }
    }
    cycle_index_ = 0;
    point_count_ = static_cast<int32_t>(traj_joint_[0].size());
    traj_phase_.store(kStream);
}

void Machine::stream_sample() {
    if (cycle_index_ >= point_count_) {
        traj_phase_.store(kEndCheck);
        cycle_index_ = 0;
        return;
    }
    float measured_deg[7] = {};
    measured(measured_deg);
    float sample[7] = {};
    for (int j = 0; j < 6; ++j) {
        sample[j] = static_cast<float>(kRadToDeg * traj_joint_[j][cycle_index_]);
        cmd_joint_[j].store(static_cast<double>(sample[j]) * kDegToRad, std::memory_order_relaxed);
    }
    sample[6] = measured_deg[6];
    cmd_joint_[6].store(static_cast<double>(sample[6]) * kDegToRad, std::memory_order_relaxed);
    {
        auto sock = ctx_.arm_socket.use();
        ctx_.service.Service_Movej_CANFD_With_Radio(sock, sample, true, 0.0f, 0, 0);
    }
    ++cycle_index_;
}

void Machine::end_check() {
    float measured_deg[7] = {};
    bool arrived = measured(measured_deg) && point_count_ > 0;
    for (int j = 0; arrived && j < 6; ++j) {
        arrived = std::fabs(static_cast<double>(measured_deg[j]) - kRadToDeg * traj_joint_[j].back()) < kArrivedDegrees;
    }
    traj_arrived_ = arrived;
    if (arrived) {
        say("------moveit_success-------");
        finishing_ = true;
        cycle_index_ = 0;
    } else if (cycle_index_ > kEndCheckCycles) {
        finishing_ = true;
        cycle_index_ = 0;
        say("------moveit_success---time out----");
    }
    ++cycle_index_;
}

void Machine::finish(int32_t new_status, Outcome how) {
    finishing_ = false;
    // Only a job handed over in full frees the claim; a requester still writing (or a
    // hold) keeps it.
    const bool had_job = job_request_.exchange(false, std::memory_order_acq_rel);
    if (had_job) record_outcome(current_ticket_, how);
    goal_active_.store(false);
    if (had_job) claimed_.store(false, std::memory_order_release);
    // Last: a requester that sees standby finds the player free.
    status_.store(new_status);
}

void Machine::record_outcome(Ticket ticket, Outcome how) {
    std::lock_guard<std::mutex> lock(outcomes_mutex_);
    outcomes_[ticket % outcomes_.size()] = Ended{ticket, how};
}

Machine::Outcome Machine::outcome(Ticket ticket) const {
    std::lock_guard<std::mutex> lock(outcomes_mutex_);
    const Ended& e = outcomes_[ticket % outcomes_.size()];
    return e.ticket == ticket ? e.how : kRunning;
}

bool Machine::hold() {
    bool expected = false;
    if (!claimed_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    if (job_request_.load() || status_.load() == kMoving) {
        release();
        return false;
    }
    return true;
}

bool Machine::standby() {
    // The state timer publishes the first pushed state and marks the connection usable
    // before the player's next cycle takes it to standby: a job arriving in between waits
    // for that step rather than being refused by a driver that looks ready.
    const auto limit = std::chrono::steady_clock::now() + kFirstStepLimit;
    while (status_.load() == kInit && connected_.load() && ctx_.udp_arm_state.latest() &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return status_.load() == kStandby;
}

bool Machine::try_claim() {
    standby();
    bool expected = false;
    if (!claimed_.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
    if (status_.load() != kStandby || job_request_.load()) {
        claimed_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

bool Machine::request_movej(const float target_degrees[6], uint8_t speed, Ticket* ticket) {
    if (!try_claim()) return false;
    current_ticket_ = next_ticket_.fetch_add(1) + 1;
    if (ticket) *ticket = current_ticket_;
    for (int j = 0; j < 6; ++j) movej_target_[j] = target_degrees[j];
    movej_speed_ = speed;
    movej_trajectory_connect_ = 0;
    movej_block_ = true;
    job_kind_.store(kMoveJ);
    job_request_.store(true, std::memory_order_release);
    return true;
}

bool Machine::request_trajectory(const std::vector<double>& times, const std::array<std::vector<double>, 6>& joints,
                                 double duration, Ticket* ticket) {
    if (times.size() < 3) return false;
    for (const auto& joint : joints) {
        if (joint.size() != times.size()) return false;
    }
    if (!try_claim()) return false;
    current_ticket_ = next_ticket_.fetch_add(1) + 1;
    if (ticket) *ticket = current_ticket_;
    traj_time_ = times;
    traj_joint_ = joints;
    traj_duration_ = duration;
    job_kind_.store(kTrajectory);
    goal_active_.store(true);  // before the request: the player may end the job at once
    job_request_.store(true, std::memory_order_release);
    return true;
}
