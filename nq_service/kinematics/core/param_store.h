// The arm model as the solvers see it: one copyable record taken from the
// parameter store in a single consistent step. A computation takes its own
// snapshot once per call and works on it, so a writer on another thread (the
// link's receive thread setting install angles) can never tear a matrix or mix
// two models inside one result.
#ifndef NQ_KINEMATICS_CORE_PARAM_STORE_H
#define NQ_KINEMATICS_CORE_PARAM_STORE_H

#include <cstdint>

#include "common/status.h"
#include "nq_kinematics.h"

namespace nq {

struct KinModel {
    int32_t robot_type;
    int32_t sensor_type;
    int32_t dof;     // 0 when no model is loaded
    int32_t loaded;  // 1 after a successful model load; 0 before any and after a rejected pair
    // DH parameters, index = joint - 1 (radians, metres).
    float d[8];
    float a[8];
    float alpha[8];
    float offset[8];
    // Joint limits in joint angles (add offset[i] for modelling angles).
    float upper_limit[8];
    float lower_limit[8];
    float max_speed[8];  // rad/s
    float max_acc[8];    // rad/s^2
    float install_angle[3];
    float tool_cs[6];  // x, y, z, rx, ry, rz of the tool frame
    float work_cs[6];  // of the work frame
    float gravity[3];
    float control_loop_period;
    int32_t avoid_singularity;
    int32_t reserved;       // keeps the record a whole number of 8-byte words
    Matrix install_matrix;  // I: rotation of the install angles
    Matrix tool_matrix;     // T: flange to tool
    Matrix work_matrix;     // W: base into work coordinates (inverse of the work frame's transform)

    bool usable() const { return loaded != 0; }
    float modeling_upper(int i) const { return upper_limit[i] + offset[i]; }
    float modeling_lower(int i) const { return lower_limit[i] + offset[i]; }
};

// A consistent copy of the model; lock-free, never blocks on a writer for long.
// Under a StoreScope: the model of that scope's store.
void kin_snapshot(KinModel& out);

inline KinModel kin_snapshot() {
    KinModel m;
    kin_snapshot(m);
    return m;
}

// Reset and load a model in one step that readers see as a whole: first the
// defaults of robot type 0, sensor 0 (which become the stored defaults), then
// the requested pair. NQ_OK, or NQ_ERR_LOCAL_CHECK when the tables reject the pair.
Status store_init_and_load(int robot_type, int sensor_type);

struct AlgoState;

// While it lives, the store functions (libalgo_*, and the Algo_* face above
// them) and the snapshots of this thread act on `store` instead of the
// process-wide store: a connection's own arm model is built and computed with
// by the same code as the process-wide one. The caller keeps `store` to
// itself; scopes nest.
class StoreScope {
public:
    explicit StoreScope(AlgoState& store);
    ~StoreScope();
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;

private:
    AlgoState* outer_;
};

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_PARAM_STORE_H
