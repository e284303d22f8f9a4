// Kinematics on a connection's own arm facts (link/arm_facts.h).
#include "nq_kinematics_of.h"

#include <cmath>

#include "link/arm_facts.h"
#include "nq_ikine.h"
#include "nq_kinematics.h"
#include "nq_link.h"
#include "nq_status.h"

namespace {

// Runs compute() with sock's own kinematics; its status, or the connection's.
template <class Compute>
int with_own_kinematics(int sock, Compute&& compute) {
    const int idx = Get_Socket_Idx(sock);
    if (idx < 0) return NQ_ERR_NO_CONNECTION;
    int status = NQ_ERR_NO_CONNECTION;
    nq::arm::with_kinematics(idx, [&] { status = compute(); });
    return status;
}

}  // namespace

int Algo_Forward_Kinematics_Of(int sock, const float* joint, Pose* pose) {
    if (!joint || !pose) return NQ_ERR_ARGUMENT;
    return with_own_kinematics(sock, [&] {
        const Pose p = Algo_Forward_Kinematics(joint);
        // A connection without a model computes nothing: every entry NaN.
        if (std::isnan(p.position[0])) return static_cast<int>(NQ_ERR_LOCAL_CHECK);
        *pose = p;
        return static_cast<int>(NQ_OK);
    });
}

int Algo_Inverse_Kinematics_Of(int sock, const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    if (!q_in || !pose || !q_out) return NQ_ERR_ARGUMENT;
    return with_own_kinematics(sock, [&] { return Algo_Inverse_Kinematics(q_in, pose, q_out, flag); });
}
