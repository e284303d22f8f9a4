// The simulated force sensors and force-position control of the default
// profile.
//
//   - Six-axis sensor: "get_force_data" reports the raw reading ("force_data")
//     and the reading less the zero taken by "clear_force_data"
//     ("zero_force_data", and the same in the work and tool frames). A test
//     sets the reading at any time through SimForceSensor; the arm pushes the
//     same two in its state ("six_force_sensor").
//   - One-axis sensor: "get_Fz" likewise, zeroed by "clear_Fz".
//   - Calibration: "set_force_sensor" and "auto_set_Fz" succeed after 100 ms;
//     "manual_set_force_pose1" to "manual_set_force_pose4" are taught one by
//     one and the fourth is answered (as "set_force_sensor") with success only
//     when the three before it came and every pose holds the arm's joints;
//     "manual_set_Fz" needs two such poses; "stop_set_force_sensor" ends a
//     calibration.
//   - "set_force_position" (either form) holds the arm in force-position
//     control until "stop_force_position"; the returned flag tells the arm.
// Wire units: thousandths (sensor data), tenths (forces).
#ifndef NQ_TESTING_SIM_FORCE_H
#define NQ_TESTING_SIM_FORCE_H

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "sim_controller.h"

namespace nq::sim {

// The six-axis sensor's raw reading until a test sets another, and the
// one-axis sensor's, in thousandths (of N and N·m).
inline constexpr int kSimForce[6] = {1500, -2000, 10250, 100, -200, 300};
inline constexpr int kSimFz = 5125;

// The six-axis sensor: what it reads and the zero "clear_force_data" took.
// Thread-safe: the controller's handlers, the arm's push and a test share it.
class SimForceSensor {
public:
    using Reading = std::array<double, 6>;  // Fx, Fy, Fz in N, Mx, My, Mz in N·m

    struct Sample {
        Reading reading;
        Reading zeroed;  // the reading less the zero
    };

    SimForceSensor();  // reads kSimForce, zero none
    void set_reading(const Reading& reading);
    Sample sample() const;  // both at one instant
    void take_zero();       // the zero becomes the reading

    // In wire units (thousandths), as the controller sends them.
    static std::array<long long, 6> wire(const Reading& values);

private:
    mutable std::mutex mutex_;
    Reading reading_{};
    Reading zero_{};
};

// Installs the handlers over sensor (a new one when null); the flag is raised
// while force-position control runs.
std::shared_ptr<const std::atomic<bool>> install_force(SimController& sim, int joints,
                                                       std::shared_ptr<SimForceSensor> sensor = nullptr);

}  // namespace nq::sim

#endif  // NQ_TESTING_SIM_FORCE_H
