// A simulated arm behind the simulated controller: it answers the motion
// commands on every connection of a SimController and moves over time.
//
//   - "movej", "movej_p", "movel", "movec", "moves": accepted ("receive_state"
//     true) unless a joint target lies outside the joint limit, then run one
//     after the other at a speed scaled by "v" (percent). Joint moves move the
//     joints; the Cartesian ones move the tool pose, and the joints with it
//     when the arm is given an inverse kinematics (the simulator has none of
//     its own; without one the joints stay). When a move ends the arm sends
//     the finish notice "current_trajectory_state" with the move's
//     "trajectory_connect".
//   - "movej_canfd", "movej_follow": the joints take the set-point at once;
//     "movep_canfd", "movep_follow": the tool pose does; each is answered
//     with the arm's state line ("joint_state" or "pose_state").
//   - "get_arm_current_trajectory" reports the running move's type and where
//     the arm is; "get_current_arm_state" reports the joints and pose.
//   - "set_arm_stop", "set_arm_slow_stop", "set_delete_current_trajectory",
//     "set_arm_delete_trajectory" drop the running (or every) move without a
//     notice; "set_arm_pause" / "set_arm_continue" hold and resume it.
//   - Other simulated devices drive the arm through motion(): hand guiding, a
//     recorded path replayed, pause, continue and stop.
//   - "set_realtime_push" (and the initial settings) make it push its state as
//     UDP datagrams to the configured address and port every cycle x 5 ms,
//     except while the controller is held.
// Wire units: thousandths of a degree, micrometres, thousandths of a radian.
#ifndef NQ_TESTING_SIM_ARM_H
#define NQ_TESTING_SIM_ARM_H

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_controller.h"

namespace nq::sim {

struct SimArmConfig {
    int joints = 6;
    std::array<double, 7> joint{};                           // degrees
    std::array<double, 6> pose{0.3, 0, 0.4, 3.14159, 0, 0};  // m, rad
    double joint_limit = 178.0;                              // degrees, both directions
    double joint_speed = 180.0;                              // degrees per second at v = 100
    double line_speed = 0.5;                                 // metres per second at v = 100
    int min_move_ms = 100;                                   // even a move to where the arm is takes this long
    // Joints for a pose (m, rad) near the seed (degrees); false when there are
    // none. Runs on the arm's own thread.
    std::function<bool(const std::array<double, 6>& pose, const std::array<double, 7>& seed,
                       std::array<double, 7>* joints)>
        inverse_kinematics;
    // Real-time push.
    int push_cycle = 1;  // 5 ms units
    bool push_enable = false;
    int push_port = 8089;
    std::string push_ip = "127.0.0.1";
    // Raised while the controller holds the arm in force-position control; the
    // pushed state then reports it when no move runs.
    std::shared_ptr<const std::atomic<bool>> force_position;
};

using Joints = std::array<double, 7>;  // degrees

// What the other simulated devices do to the arm. Shared: their handlers may
// outlive the SimArm.
class ArmMotion {
public:
    virtual ~ArmMotion() = default;
    virtual Joints joints() const = 0;
    // Hand guiding: the joints take these angles at once.
    virtual void guide(const Joints& joints) = 0;
    // Called with every guided position (null: none).
    virtual void watch_guiding(std::function<void(const Joints&)> watcher) = 0;
    // Joint moves through path one after the other, reported by the trajectory
    // query as type; only the last sends the finish notice, to connection.
    virtual void play(const std::vector<Joints>& path, const std::string& type, int connection) = 0;
    // What a trajectory control word ("set_arm_pause", "set_arm_continue",
    // "set_arm_stop", ...) does to the running moves.
    virtual void control(const std::string& word) = 0;
};

// The SimController must outlive the SimArm.
class SimArm {
public:
    explicit SimArm(SimController& sim, SimArmConfig config = {});
    ~SimArm();
    SimArm(const SimArm&) = delete;
    SimArm& operator=(const SimArm&) = delete;

    std::array<double, 7> joints() const;
    std::array<double, 6> pose() const;
    // The running move's word ("none" when standing still).
    std::string trajectory() const;
    int datagrams_sent() const;
    std::shared_ptr<ArmMotion> motion() const;
    void guide(const Joints& joints) { motion()->guide(joints); }

private:
    struct Core;
    // Shared with the controller's handlers, which may outlive this object.
    std::shared_ptr<Core> core_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_ARM_H
