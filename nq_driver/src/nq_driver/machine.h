// The motion player: one thread that carries out joint moves and streams sampled
// trajectories to the controller, one step every cycle.
#ifndef NQ_DRIVER_MACHINE_H
#define NQ_DRIVER_MACHINE_H

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cubic_spline.h"

struct DriverContext;

class Machine {
public:
    enum Status : int32_t { kInit = 0, kStandby = 1, kMoving = 2, kError = 3 };
    enum JobKind : int32_t { kMoveJ = 0, kTrajectory = 1 };
    enum Phase : int32_t { kCountPoints = 1, kBuild = 3, kStream = 5, kEndCheck = 10 };
    // How a job ended; kRunning while it has not.
    enum Outcome : int32_t { kRunning = 0, kArrived, kNotArrived, kConnectionLost, kCanceled };
    // Names one handed-over job; 0 is no job.
    using Ticket = uint64_t;

    // Sends through ctx's connection and reads ctx's pushed state.
    explicit Machine(DriverContext& ctx, double cycle_seconds = 0.005) : ctx_(ctx), cycle_(cycle_seconds) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Player loop; returns once request_shutdown() was called.
    void run();
    // One state-machine step (run() calls it once per cycle).
    void step();

    // Job hand-over. Only one requester gets the player at a time: false when another
    // job is being handed over or runs, or the player is not in standby.
    // The job's ticket goes to *ticket when given.
    bool request_movej(const float target_degrees[6], uint8_t speed, Ticket* ticket = nullptr);
    // times in seconds; per-joint positions in radians, one for each time.
    bool request_trajectory(const std::vector<double>& times, const std::array<std::vector<double>, 6>& joints,
                            double duration, Ticket* ticket = nullptr);
    // How job ticket ended (kRunning until then). Kept for the last few jobs.
    Outcome outcome(Ticket ticket) const;
    // Stops a trajectory job at the player's next step: no further sample is sent and
    // the job ends kCanceled. No effect on a job that already ended or on a MoveJ.
    void cancel(Ticket ticket) { cancel_ticket_.store(ticket); }

    // Keeps the player from taking a job while a command outside it moves the arm:
    // false when a job runs or is being handed over. release() gives the player back.
    bool hold();
    void release() { claimed_.store(false, std::memory_order_release); }

    // Commanded joint j (radians) for the commanded-joints topic; joint 7 is the measured one.
    double commanded_joint(int j) const { return cmd_joint_[j].load(std::memory_order_relaxed); }
    bool streaming() const {
        return status_.load() == kMoving && active_kind_.load() == kTrajectory && traj_phase_.load() == kStream;
    }

    // Whether the controller connection can carry the player's commands; the state
    // timer says so, and takes it back before a connection goes.
    void set_connected(bool connected) { connected_.store(connected); }
    // Ends run() after the step in progress.
    void request_shutdown() { shutdown_requested_.store(true); }
    Status status() const { return static_cast<Status>(status_.load()); }
    // Whether the player is in standby; a player connected with a pushed state that has
    // not yet taken its first step is waited for (at most a second).
    bool standby();
    // A job was handed over and has not ended yet.
    bool job_requested() const { return job_request_.load(); }
    // A trajectory job was handed over and has not ended yet.
    bool goal_active() const { return goal_active_.load(); }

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

    DriverContext& ctx_;
    const double cycle_;
    std::atomic<bool> shutdown_requested_{false};
    std::atomic<bool> connected_{false};
    // The claim protocol: see finish(), hold() and try_claim().
    std::atomic<bool> job_request_{false};
    std::atomic<bool> goal_active_{false};
    std::atomic<int32_t> status_{kInit};
    std::atomic<int32_t> job_kind_{kMoveJ};
    std::atomic<int32_t> active_kind_{kMoveJ};
    std::atomic<int32_t> traj_phase_{kCountPoints};
    std::atomic<double> cmd_joint_[7] = {};

    // Player-only state.
    bool finishing_ = false;
    bool movej_pending_ = false;
    cubic_spline spline_;
    double sample_t_ = 0;
    int32_t cycle_index_ = 0;
    int32_t point_count_ = 0;
    int32_t movej_wait_cycles_ = 0;
    float last_measured_[7] = {};  // the joints of the last push the player read
    bool has_measured_ = false;

    // Job data: written by the requester that holds the claim, before job_request_.
    uint8_t movej_speed_ = 0;
    float movej_target_[6] = {};
    int32_t movej_trajectory_connect_ = 0;
    bool movej_block_ = false;
    double traj_duration_ = 0;
    std::vector<double> traj_time_;
    std::array<std::vector<double>, 6> traj_joint_;

    // Held from a requester's claim to the end of its job.
    std::atomic<bool> claimed_{false};

    Ticket current_ticket_ = 0;  // written with the job data
    std::atomic<Ticket> next_ticket_{0};
    std::atomic<Ticket> cancel_ticket_{0};
    bool traj_arrived_ = false;  // player-only: the end check saw the arm at the last sample
    void record_outcome(Ticket ticket, Outcome how);
    mutable std::mutex outcomes_mutex_;
    struct Ended {
        Ticket ticket = 0;
        Outcome how = kRunning;
    };
    std::array<Ended, 8> outcomes_{};
};

#endif  // NQ_DRIVER_MACHINE_H
