// The motion player: one thread that carries out joint moves and streams sampled
// trajectories to the controller, one step every cycle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cubic_spline.h"

class Machine {
public:
    enum Status : int32_t { kInit = 0, kStandby = 1, kMoving = 2, kError = 3 };
    enum JobKind : int32_t { kMoveJ = 0, kTrajectory = 1 };
    enum Phase : int32_t { kCountPoints = 1, kBuild = 3, kStream = 5, kEndCheck = 10 };
    // How a job ended; kRunning while it has not.
    enum Outcome : int32_t { kRunning = 0, kArrived, kNotArrived, kConnectionLost, kCanceled };
    // Names one handed-over job; 0 is no job.
    using Ticket = uint64_t;

    explicit Machine(double cycle_seconds = 0.005) : cycle(cycle_seconds) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Player loop; returns once shutdown_requested is set.
    void run();
    // One state-machine step (run() calls it once per cycle).
    void step();

    // Job hand-over. Only one requester gets the player at a time: false when another
    // job is being handed over or runs, or the player is not in standby.
    // The job's ticket goes to *ticket when given.
    bool request_movej(const float target_degrees[6], uint8_t speed, Ticket* ticket = nullptr);
    // times in seconds, per-joint positions in radians (point_count entries each).
    bool request_trajectory(const std::vector<double>& times, const std::array<std::vector<double>, 6>& joints,
                            double duration, Ticket* ticket = nullptr);
    // How job ticket ended (kRunning until then). Kept for the last few jobs.
    Outcome outcome(Ticket ticket) const;
    // Stops a trajectory job at the player's next step: no further sample is sent and
    // the job ends kCanceled. No effect on a job that already ended or on a MoveJ.
    void cancel(Ticket ticket) { cancel_ticket.store(ticket); }

    // Keeps the player from taking a job while a command outside it moves the arm:
    // false when a job runs or is being handed over. release() gives the player back.
    bool hold();
    void release() { claimed.store(false, std::memory_order_release); }

    // Commanded joint j (radians) for the commanded-joints topic; joint 7 is the measured one.
    double commanded_joint(int j) const { return cmd_joint[j].load(std::memory_order_relaxed); }
    bool streaming() const {
        return status.load() == kMoving && active_kind.load() == kTrajectory && traj_phase.load() == kStream;
    }

    std::atomic<bool> connected{false};
    std::atomic<bool> job_request{false};
    std::atomic<bool> goal_active{false};
    std::atomic<int32_t> traj_phase{kCountPoints};
    std::atomic<int32_t> job_kind{kMoveJ};
    std::atomic<int32_t> status{kInit};
    std::atomic<double> cmd_joint[7] = {};
    std::atomic<int32_t> active_kind{kMoveJ};
    double cycle;
    std::atomic<bool> shutdown_requested{false};

private:
    void step_init();
    void step_standby();
    void step_moving();
    void step_movej();
    void step_trajectory();
    void build_samples();
    void stream_sample();
    void end_check();
    // Ends the job (or drops one not yet taken) and frees the player for the next requester.
    void finish(int32_t new_status, Outcome how = kArrived);
    bool try_claim();
    // Latest measured joint angles, degrees; false before any push. Never waits
    // for the UDP thread.
    bool measured(float out[7]);

    // Player-only state.
    bool finishing = false;
    bool movej_pending = false;
    cubic_spline spline;
    double sample_t = 0;
    int32_t cycle_index = 0;
    int32_t point_count = 0;
    int32_t movej_wait_cycles = 0;
    float last_measured[7] = {};  // the joints of the last push the player read
    bool has_measured = false;

    // Job data: written by the requester that holds the claim, before job_request.
    uint8_t movej_speed = 0;
    float movej_target[6] = {};
    int32_t movej_trajectory_connect = 0;
    bool movej_block = false;
    double traj_duration = 0;
    std::vector<double> traj_time;
    std::array<std::vector<double>, 6> traj_joint;

    // Held from a requester's claim to the end of its job.
    std::atomic<bool> claimed{false};

    Ticket current_ticket = 0;  // written with the job data
    std::atomic<Ticket> next_ticket{0};
    std::atomic<Ticket> cancel_ticket{0};
    bool traj_arrived = false;  // player-only: the end check saw the arm at the last sample
    void record_outcome(Ticket ticket, Outcome how);
    mutable std::mutex outcomes_mutex;
    struct Ended {
        Ticket ticket = 0;
        Outcome how = kRunning;
    };
    std::array<Ended, 8> outcomes{};
};
