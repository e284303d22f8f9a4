/*
 * Flattens one parameter snapshot into the plain arrays used by the seven-joint solvers.
 */
#include "kinematics/ik7/model.h"

namespace nq::ik7 {

Model make_model(const KinModel& k) {
    Model m{};
    for (int i = 0; i < 8; ++i) {
        m.d[i] = k.d[i];
        m.a[i] = k.a[i];
        m.offset[i] = k.offset[i];
        m.qmax[i] = k.modeling_upper(i);
        m.qmin[i] = k.modeling_lower(i);
        m.vmax[i] = k.max_speed[i];
    }
    m.period = k.control_loop_period;
    // Only the address is kept, so k must outlive the returned Model.
    m.kin = &k;
    return m;
}

}  // namespace nq::ik7
