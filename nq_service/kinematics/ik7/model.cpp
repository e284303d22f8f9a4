#include "kinematics/ik7/model.h"

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

Model read_model() {
    Model m{};
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    for (int i = 0; i < 8; ++i) {
        m.d[i] = dh.d[i];
        m.a[i] = dh.a[i];
        m.offset[i] = dh.offset[i];
    }
    libalgo_get_modeling_jointlim_max(m.qmax);
    libalgo_get_modeling_jointlim_min(m.qmin);
    libalgo_get_joint_vel_maxlim(m.vmax);
    m.period = libalgo_get_control_loop_period();
    return m;
}

}  // namespace nq::ik7
