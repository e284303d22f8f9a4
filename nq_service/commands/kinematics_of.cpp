// Kinematics on a connection's own arm facts (link/arm_facts.h).
#include "nq_kinematics_of.h"

#include <cmath>

#include "link/arm_facts.h"
#include "link/parser_rules.h"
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

int Algo_Forward_Kinematics_Of_Many(int sock, const double* joints, int count, Pose* poses, int* bad) {
    if (count < 0 || (count > 0 && (!joints || !poses))) return NQ_ERR_ARGUMENT;
    const int per = nq::joint_count_of(sock);
    if (per == 0) return NQ_ERR_NO_CONNECTION;
    // The smallest double that rounds to an infinite float: every value below it
    // in magnitude converts to a finite one, as the single call's caller's does.
    constexpr double kFloatOverflow = 0x1.ffffffp127;
    const long total = static_cast<long>(count) * per;
    for (long i = 0; i < total; ++i) {
        if (!(std::fabs(joints[i]) < kFloatOverflow)) {
            if (bad) *bad = static_cast<int>(i);
            return NQ_ERR_ARGUMENT;
        }
    }
    return with_own_kinematics(sock, [&] {
        float joint[7] = {};
        for (int n = 0; n < count; ++n) {
            for (int j = 0; j < per; ++j) joint[j] = static_cast<float>(joints[static_cast<long>(n) * per + j]);
            const Pose p = Algo_Forward_Kinematics(joint);
            // No model: the first pose says so, before any is written.
            if (std::isnan(p.position[0])) return static_cast<int>(NQ_ERR_LOCAL_CHECK);
            poses[n] = p;
        }
        return static_cast<int>(NQ_OK);
    });
}

int Algo_Inverse_Kinematics_Of(int sock, const float* q_in, const Pose* pose, float* q_out, uint8_t flag) {
    if (!q_in || !pose || !q_out) return NQ_ERR_ARGUMENT;
    return with_own_kinematics(sock, [&] { return Algo_Inverse_Kinematics(q_in, pose, q_out, flag); });
}
