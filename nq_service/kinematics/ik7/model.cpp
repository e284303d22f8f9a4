#include "kinematics/ik7/model.h"

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

Model read_model() {
    Model m{};
    kin_snapshot(m.kin);
    const KinModel& k = m.kin;
    for (int i = 0; i < 8; ++i) {
        m.d[i] = k.d[i];
        m.a[i] = k.a[i];
        m.offset[i] = k.offset[i];
        m.qmax[i] = k.modeling_upper(i);
        m.qmin[i] = k.modeling_lower(i);
        m.vmax[i] = k.max_speed[i];
    }
    m.period = k.control_loop_period;
    return m;
}

}  // namespace nq::ik7
