// A simulated arm behind the simulated controller: it answers the motion
// commands on every connection of a SimController and moves over time.
//
//   - The tool's pose is always the forward kinematics of the joints
//     (sim_kinematics.h: the library's tables of the arm's model, NQ41-T or
//     NQ51-T, with the current tool and work frames).
//   - "movej", "movej_p", "movel", "movec", "moves": accepted ("receive_state"
//     true), then run one after the other at a speed scaled by "v" (percent),
//     or refused ("receive_state" false, nothing moved) when a joint target
//     lies outside the joint limit or a pose on the way is out of reach
//     (sim_path.h). Every move runs in joint space: "movej_p" to the inverse
//     kinematics of its pose nearest the joints it starts from, "movel" and
//     "moves" along the tool's straight line, "movec" along the arc through
//     its "pose_via". When a move ends the arm sends the finish notice
//     "current_trajectory_state" with the move's "trajectory_connect".
//   - "movej_canfd", "movej_follow": the joints take the set-point at once;
//     "movep_canfd", "movep_follow": the joints that put the tool there,
//     nearest the current ones (none taken when out of reach); each is
//     answered with the arm's state line ("joint_state" or "pose_state").
//   - "get_arm_current_trajectory" reports the running move's type and where
//     the arm is; "get_current_arm_state" reports the joints and pose.
//   - "set_arm_stop", "set_arm_slow_stop", "set_delete_current_trajectory",
//     "set_arm_delete_trajectory" drop the running (or every) move without a
//     notice; "set_arm_pause" / "set_arm_continue" hold and resume it.
//   - Other simulated devices drive the arm through motion(): hand guiding, a
//     recorded path replayed, pause, continue and stop.
//   - "set_realtime_push" (and the initial settings) make it push its state as
//     UDP datagrams to the configured address and port every cycle x 5 ms,
//     except while the controller is held: joints (with each joint's current,
//     temperature and voltage, kSimJoint*), tool pose, system errors ("err"),
//     the status word and, when the arm has a force sensor, its reading
//     ("six_force_sensor", in the frame "force_coordinate" of the push
//     settings names); the dexterous hand's and the lift's state ("hand",
//     "lift_state") while the push settings' "custom" asks for them and the arm
//     has them.
//   - Stops a test brings about (collision_stop, joint_error, emergency_stop)
//     drop every move without a finish notice (a blocking move then learns
//     from the trajectory query that it did not complete) and hold the arm
//     where it is. The push then says "stop" with the stop's system error in
//     "err" (kSimErr*); a joint error also shows in that joint's
//     "joint_err_code" (kSimJointErrFault) and "joint_en_flag" (0). While a
//     fault holds the arm, or a joint is disabled, the moves are refused
//     ("receive_state" false), streamed set-points are not taken (their state
//     line carries the error as "arm_err") and play() plays nothing. Recovery,
//     through ArmMotion (the default answers, sim_answers.h): "clear_system_err"
//     clears a collision stop, and an emergency stop once released;
//     "set_joint_clear_err" clears a joint's error and enables it again;
//     "set_joint_en_state" enables or disables a joint.
// Wire units: thousandths of a degree, micrometres, thousandths of a radian.
#ifndef NQ_TESTING_SIM_ARM_H
#define NQ_TESTING_SIM_ARM_H

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim_controller.h"
#include "sim_kinematics.h"

namespace nq::sim {

class SimForceSensor;
class SimGripper;
class SimHand;
class SimLift;

// The simulator's own error codes (not a real controller's). System errors,
// in "err" while the stop holds:
inline constexpr int kSimErrCollision = 1001;      // collision stop
inline constexpr int kSimErrJointFault = 1002;     // a joint reports an error
inline constexpr int kSimErrEmergencyStop = 1003;  // emergency stop
// The faulty joint's "joint_err_code":
inline constexpr int kSimJointErrFault = 2001;

// What each joint pushes, in wire units: thousandths of an ampere, of a degree
// Celsius, of a volt.
inline constexpr std::array<int, 7> kSimJointCurrent = {1200, 2600, 1900, 800, 450, 300, 150};
inline constexpr std::array<int, 7> kSimJointTemperature = {31500, 33000, 32500, 30500, 29500, 29000, 28500};
inline constexpr std::array<int, 7> kSimJointVoltage = {48100, 48050, 48000, 47950, 47900, 47850, 47800};

struct SimArmConfig {
    int joints = 6;
    ArmModel model{};  // whose kinematics the arm has
    // Where the arm starts: these joints (degrees), or when there are none the
    // joints nearest all zero that put the tool at start_pose (m, rad), or all
    // zero when no joints do.
    std::optional<Joints> joint;
    Pose6 start_pose{0.3, 0, 0.3, M_PI, 0, 0};
    double joint_limit = 178.0;  // degrees, both directions
    double joint_speed = 180.0;  // degrees per second at v = 100
    double line_speed = 0.5;     // metres per second at v = 100
    int min_move_ms = 100;       // even a move to where the arm is takes this long
    // Accepts every well-formed move and ends it where it stands: for rows about what the library
    // sends, whose arms must keep the facts their targets were computed from.
    bool stands_still = false;
    // Real-time push.
    int push_cycle = 1;  // 5 ms units
    bool push_enable = false;
    int push_port = 8089;
    std::string push_ip = "127.0.0.1";
    // Raised while the controller holds the arm in force-position control; the
    // pushed state then reports it when no move runs.
    std::shared_ptr<const std::atomic<bool>> force_position;
    // The six-axis sensor whose reading the push carries (null: none), and the
    // tool's gripper; handed to tests by SimArm.
    std::shared_ptr<SimForceSensor> force_sensor;
    std::shared_ptr<SimGripper> gripper;
    // The hand and the lift whose state the push carries when asked (null:
    // none); handed to tests by SimArm.
    std::shared_ptr<SimHand> hand;
    std::shared_ptr<SimLift> lift;
};

// What the other simulated devices do to the arm. Shared: their handlers may
// outlive the SimArm.
class ArmMotion {
public:
    virtual ~ArmMotion() = default;
    virtual Joints joints() const = 0;
    virtual Pose6 pose() const = 0;
    // The current tool frame (relative to the flange) and work frame: the
    // joints stay, the pose follows.
    virtual void set_frames(const Pose6& tool, const Pose6& work) = 0;
    // The tool along a straight line to pose, reported as "movel", with the
    // finish notice to connection; false, and nothing moved, when the arm
    // refuses motion or the line is out of reach. A jog goes as far along the
    // line as the arm can, until stopped, with no notice; it takes over from
    // a jog under way.
    virtual bool move_line(const Pose6& pose, int v, int connection, bool jog) = 0;
    // Hand guiding: the joints take these angles at once.
    virtual void guide(const Joints& joints) = 0;
    // Called with every guided position (null: none).
    virtual void watch_guiding(std::function<void(const Joints&)> watcher) = 0;
    // Joint moves through path one after the other, reported by the trajectory
    // query as type; only the last sends the finish notice, to connection.
    // False, and nothing played, while the arm refuses motion (a fault).
    virtual bool play(const std::vector<Joints>& path, const std::string& type, int connection) = 0;
    // What a trajectory control word ("set_arm_pause", "set_arm_continue",
    // "set_arm_stop", ...) does to the running moves.
    virtual void control(const std::string& word) = 0;

    // Faults and their recovery; joints count from 1.
    struct Faults {
        std::array<int, 7> joint_err{};  // each joint's error code
        std::array<int, 7> joint_en{};   // 1 enabled, 0 disabled
        std::vector<int> errors;         // system errors; {0} when none
    };
    virtual Faults faults() const = 0;
    // Clears the collision stop, and the emergency stop once released; false
    // (nothing cleared) while the emergency stop is pressed.
    virtual bool clear_system_errors() = 0;
    virtual void clear_joint_error(int joint) = 0;  // and enables it again
    virtual void enable_joint(int joint, bool enabled) = 0;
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

    // Stops, as the controller makes them: every move dropped without a notice,
    // the arm held where it is, the stop's error pushed until cleared (above).
    void collision_stop();
    // Joint 1..joints reports kSimJointErrFault and is disabled; throws
    // std::invalid_argument for another joint number.
    void joint_error(int joint);
    // Pressed: stops; released: "clear_system_err" may then clear it.
    void emergency_stop(bool pressed);

    std::shared_ptr<SimForceSensor> force_sensor() const;  // null when none
    std::shared_ptr<SimGripper> gripper() const;           // null when none
    std::shared_ptr<SimHand> hand() const;                 // null when none
    std::shared_ptr<SimLift> lift() const;                 // null when none

private:
    struct Core;
    // Shared with the controller's handlers, which may outlive this object.
    std::shared_ptr<Core> core_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_ARM_H
