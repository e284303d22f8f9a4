// The whole parameter-store record. Only param_store.cpp (which guards it) and
// the model-table loader it calls touch it; a connection's own store is an
// AlgoState others only hold and hand to a StoreScope.
#ifndef NQ_KINEMATICS_CORE_STORE_STATE_H
#define NQ_KINEMATICS_CORE_STORE_STATE_H

#include <cstdint>

#include "common/status.h"
#include "nq_kinematics.h"

namespace nq {

struct AlgoState {
    Dynamics_Params dynamics_default;
    DH_Params dh_default;
    // Everything from here on is cleared by a model reset.
    DH_Params dh;
    int robot_type;
    int sensor_type;
    Payload_Params payload_params;
    float tcp_config[4];
    Joint_Config joint_config[8];
    Feedback_Data feedback;
    float install_angle[3];
    float tool_cs[6];
    float work_cs[6];
    Matrix tool_matrix;
    Matrix work_matrix;
    Matrix install_matrix;
    Dynamics_Params dynamics;
    float joint_direction[8];
    float collision_threshold[21];
    float planning_joint_cmd[8];
    float planning_joint_cur[8];
    int16_t dof;
    float control_loop_period;
    float gravity[3];
    uint16_t safety_level;
    int system_all_dof;
    int avoid_singularity;
    int dynamics_model_type;
    // Not part of the record the interface describes: whether the last load succeeded.
    bool loaded;
};

// Writes one (robot type, sensor type) pair of the model tables into a freshly
// reset store and refreshes its defaults. NQ_OK, or NQ_ERR_LOCAL_CHECK (nothing
// written) when the tables reject the pair.
Status libalgo_load_model_table(AlgoState& s, int robot_type, int sensor_type);

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_STORE_STATE_H
