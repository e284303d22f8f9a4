// Kinematics of a model the caller names, on a store of the calling thread's
// own: the Algo_* face computes on it as on the process's store.
#include <cmath>

#include "kinematics/core/param_store.h"
#include "kinematics/core/store_state.h"
#include "kinematics/ik/ik6_common.h"
#include "kinematics/ik/ik_dispatch.h"
#include "nq_kinematics_model.h"
#include "nq_status.h"

namespace {

// The last model this thread loaded: loading the tables again for every call
// would cost more than a closed-form solution.
struct ThreadModel {
    int type = -1;
    int sensor = -1;
    bool loaded = false;
    nq::AlgoState store{};
};

nq::AlgoState* thread_model(int type, int sensor) {
    thread_local ThreadModel t;
    if (t.type != type || t.sensor != sensor) {
        t.type = type;
        t.sensor = sensor;
        t.store = nq::AlgoState{};
        nq::StoreScope scope(t.store);
        t.loaded = nq::store_init_and_load(type, sensor).ok();
    }
    return t.loaded ? &t.store : nullptr;
}

// Sets the thread's collector for one call and takes it away again.
class Collecting {
public:
    explicit Collecting(nq::ik6::IkCollector& c) : outer_(nq::ik6::t_ik_collector) { nq::ik6::t_ik_collector = &c; }
    ~Collecting() { nq::ik6::t_ik_collector = outer_; }
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;

private:
    nq::ik6::IkCollector* outer_;
};

}  // namespace

int Algo_Forward_Kinematics_Model(RobotType type, SensorType sensor, const float* joint, Pose* pose) {
    if (!joint || !pose) return NQ_ERR_ARGUMENT;
    nq::AlgoState* store = thread_model(type, sensor);
    if (!store) return NQ_ERR_UNSUPPORTED;
    nq::StoreScope scope(*store);
    *pose = Algo_Forward_Kinematics(joint);
    return NQ_OK;
}

int Algo_Inverse_Kinematics_Model(RobotType type, SensorType sensor, const float* q_in, const Pose* pose, float* q_out,
                                  int max_solutions, int* count) {
    if (!q_in || !pose || !q_out || !count || max_solutions < 1) return NQ_ERR_ARGUMENT;
    *count = 0;
    nq::AlgoState* store = thread_model(type, sensor);
    if (!store) return NQ_ERR_UNSUPPORTED;
    nq::StoreScope scope(*store);
    const int dof = store->dof;
    float found[nq::ik6::kMaxCandidates][8] = {};
    nq::ik6::IkCollector all{found, max_solutions < nq::ik6::kMaxCandidates ? max_solutions : nq::ik6::kMaxCandidates,
                             0};
    float first[8] = {};
    int status;
    {
        Collecting collecting(all);
        status = Algo_Inverse_Kinematics(q_in, pose, first, 0);
    }
    if (status != NQ_OK) return status;
    // Seven joints search for one answer and collect nothing.
    if (all.count == 0) {
        for (int i = 0; i < dof; ++i) q_out[i] = first[i];
        *count = 1;
        return NQ_OK;
    }
    for (int k = 0; k < all.count; ++k)
        for (int i = 0; i < dof; ++i) q_out[k * dof + i] = nq::rad_to_deg(found[k][i]);
    *count = all.count;
    return NQ_OK;
}
