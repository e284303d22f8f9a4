// Reference-limit and joint-speed checks and the nearest-candidate helpers.
#include <sys/time.h>
#include <algorithm>
#include <cmath>

#include "kinematics/ik/ik_dispatch.h"

namespace nq {

Status ik_overpos(const KinModel& m, const float* q_deg) {
    for (int i = 0; i < m.dof && i < 8; ++i) {
        const float lo = static_cast<float>(static_cast<double>(m.lower_limit[i]) / 0.017453292519943295);
        const float hi = static_cast<float>(static_cast<double>(m.upper_limit[i]) / 0.017453292519943295);
        if (!(q_deg[i] >= lo && q_deg[i] <= hi)) return NQ_ERR_LOCAL_CHECK;  // NaN is outside
    }
    return NQ_OK;
}

// A step from q1 to q2 may take one control period at full speed; a step
// that is not a number counts as too fast.
int ik_overspeed(const KinModel& m, const float* q1, const float* q2, float factor) {
    const float f = factor > 0.0f ? factor : 0.0f;
    for (int i = 0; i < m.dof && i < 8; ++i)
        if (!(std::fabs(q2[i] - q1[i]) <= m.control_loop_period * m.max_speed[i] * f)) return i + 1;
    return 0;
}

}  // namespace nq

using namespace nq;

int nq_algo_judgment_overpos(const float* q) {
    if (q == nullptr) return NQ_ERR_LOCAL_CHECK;
    return ik_overpos(kin_snapshot(), q);
}

int joint_overspeed_judgment(const float* q1, const float* q2, float factor) {
    if (q1 == nullptr || q2 == nullptr) return 0;
    return ik_overspeed(kin_snapshot(), q1, q2, factor);
}

int invoke_joint_overspeed_judgment(const float* q1, const float* q2, float factor) {
    if (q1 == nullptr || q2 == nullptr) return 0;
    const KinModel m = kin_snapshot();
    float r1[8] = {}, r2[8] = {};
    for (int i = 0; i < m.dof && i < 8; ++i) {
        r1[i] = deg_to_rad(q1[i]);
        r2[i] = deg_to_rad(q2[i]);
    }
    return ik_overspeed(m, r1, r2, factor);
}

double find_nearest_joint(const double* ref, double* cand, const double* tol, double lo, double hi) {
    if (ref == nullptr || cand == nullptr || tol == nullptr) return 1e6;
    const double c = *cand, d = *ref, t = *tol;
    const double shifts[] = {-12.566370964050293, -6.2831854820251465, 0.0, 6.2831854820251465, 12.566370964050293};
    double best = 1e6;
    for (double s : shifts) {
        const double v = c + s;
        if (best > std::fabs(v - d) && lo - t <= v && v <= t + hi) {
            *cand = v;
            best = std::fabs(v - d);
        }
    }
    return best;
}

// First index of the smallest value; a NaN never wins over a number.
int find_min_index(const double* v, int n) {
    if (v == nullptr || n < 2) return 0;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (v[best] > v[i] || (std::isnan(v[best]) && !std::isnan(v[i]))) best = i;
    return best;
}

int get_time_of_day(struct timeval* tv) { return tv ? gettimeofday(tv, nullptr) : -1; }
