// Frames of the URDF from the forward kinematics' own terms: the form's twists
// and the d, a and offsets it reads, taken from a model the tables load into a
// private store (the process-wide model is left alone).
#include "kinematics/description/geometry.h"

#include <algorithm>
#include <cmath>

#include "kinematics/core/forward_kinematics.h"
#include "kinematics/core/param_store.h"
#include "kinematics/core/store_state.h"

namespace nq::description {
namespace {

constexpr double kPi = 3.14159265358979323846;

Frame translation(double x, double y, double z) {
    Frame f;
    f.p[0] = x;
    f.p[1] = y;
    f.p[2] = z;
    return f;
}

Frame rot_z(double theta) {
    Frame f;
    const double c = std::cos(theta), s = std::sin(theta);
    f.r[0][0] = c;
    f.r[0][1] = -s;
    f.r[1][0] = s;
    f.r[1][1] = c;
    return f;
}

// Rx(code * 90 degrees), exact as the forward kinematics' column permutation.
Frame quarter_x(int code) {
    Frame f;
    if (code == 0) return f;
    f.r[1][1] = f.r[2][2] = 0;
    f.r[1][2] = -code;
    f.r[2][1] = code;
    return f;
}

// Eigenvalues of a symmetric 3x3 matrix, ascending (the trigonometric closed form).
void eigenvalues(const double (&a)[3][3], double (&out)[3]) {
    const double q = (a[0][0] + a[1][1] + a[2][2]) / 3;
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    const double p2 = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) + (a[2][2] - q) * (a[2][2] - q);
    const double p = std::sqrt((p2 + 2 * off) / 6);
    if (p == 0) {
        out[0] = out[1] = out[2] = q;
        return;
    }
    double b[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i][j] = (a[i][j] - (i == j ? q : 0)) / p;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    const double phi = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
    out[2] = q + 2 * p * std::cos(phi);
    out[0] = q + 2 * p * std::cos(phi + 2 * kPi / 3);
    out[1] = 3 * q - out[0] - out[2];
}

// A rigid body's inertia about its centre of mass: positive-definite, and no
// principal moment above the sum of the other two.
bool physical(const LinkInertial& in) {
    const double t[3][3] = {{in.ixx, in.ixy, in.ixz}, {in.ixy, in.iyy, in.iyz}, {in.ixz, in.iyz, in.izz}};
    double e[3];
    eigenvalues(t, e);
    return e[0] > 0 && e[2] <= e[0] + e[1];
}

// A link's row is the identification's ten parameters in its DH frame F: mass m,
// first moments h = m c (c: centre of mass in F) and the inertia tensor I_O, its
// products the tensor's entries (-sum of m x y). The tables name neither the point
// nor the sign; their numbers do:
// - about F's origin: first moments go with inertia about the frame's origin (the
//   set a dynamic model is linear in), and the long links' moments then fit their
//   length (zev28 link 3, 0.38 m long: radius of gyration about its centre of mass
//   0.16 m; read as already about it, 0.22 m, more than all its mass at its two
//   ends would give, 0.19 m);
// - the tensor's sign: 98 of the 105 links with mass make a body, against 91 with
//   the other sign.
// A URDF wants the inertia about the centre of mass; by the parallel-axis theorem
// I_O = I_C + m (|c|^2 E - c c^T), so I_C = I_O - m (|c|^2 E - c c^T), in F's
// axes at c. Read so, link 2 of the zev41, the 27 and the zev28 makes no body
// (zev28: principal moments -0.019, 0.060, 0.082 kg m^2): such a link gets no
// inertial rather than an invented one.
LinkInertial inertial_of(const Link_Dynamics& l, const Frame& dh_frame) {
    LinkInertial out{};
    if (!(l.mass > 0.0f)) return out;
    const double m = l.mass;
    const double c[3] = {l.mx / m, l.my / m, l.mz / m};
    const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    out.mass = m;
    out.ixx = l.xx - m * (cc - c[0] * c[0]);
    out.iyy = l.yy - m * (cc - c[1] * c[1]);
    out.izz = l.zz - m * (cc - c[2] * c[2]);
    out.ixy = l.xy + m * c[0] * c[1];
    out.ixz = l.xz + m * c[0] * c[2];
    out.iyz = l.yz + m * c[1] * c[2];
    out.frame = dh_frame * translation(c[0], c[1], c[2]);
    if (!physical(out)) return LinkInertial{};
    return out;
}

}  // namespace

Frame operator*(const Frame& a, const Frame& b) {
    Frame f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) f.r[i][j] = a.r[i][0] * b.r[0][j] + a.r[i][1] * b.r[1][j] + a.r[i][2] * b.r[2][j];
        f.p[i] = a.r[i][0] * b.p[0] + a.r[i][1] * b.p[1] + a.r[i][2] * b.p[2] + a.p[i];
    }
    return f;
}

void rpy_of(const Frame& f, double out[3]) {
    const double(&r)[3][3] = f.r;
    const double cp = std::hypot(r[0][0], r[1][0]);
    out[1] = std::atan2(-r[2][0], cp);
    if (cp > 1e-12) {
        out[0] = std::atan2(r[2][1], r[2][2]);
        out[2] = std::atan2(r[1][0], r[0][0]);
    } else {  // pitch +-90 degrees: only roll -+ yaw is defined; yaw 0
        out[0] = std::atan2(-r[1][2], r[1][1]);
        out[2] = 0;
    }
}

Frame along(const double to[3]) {
    const double len = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    Frame f = translation(to[0] / 2, to[1] / 2, to[2] / 2);
    if (len == 0) return f;
    const double z[3] = {to[0] / len, to[1] / len, to[2] / len};
    // x: the unit axis least aligned with z, made orthogonal to it; y = z x x.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(z[i]) < std::fabs(z[k])) k = i;
    double x[3] = {-z[k] * z[0], -z[k] * z[1], -z[k] * z[2]};
    x[k] += 1;
    const double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& v : x) v /= xl;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; ++i) {
        f.r[i][0] = x[i];
        f.r[i][1] = y[i];
        f.r[i][2] = z[i];
    }
    return f;
}

Status arm_geometry(int robot_type, int sensor_type, ArmGeometry& out) {
    AlgoState store{};
    KinModel m;
    Link_Dynamics links[8] = {};
    {
        StoreScope scope(store);
        if (libalgo_set_robot_and_sensor_type(robot_type, sensor_type) != NQ_OK) return NQ_ERR_UNSUPPORTED;
        kin_snapshot(m);
        libalgo_get_link_dynamics_params(links);
    }
    const FormShape& form = fk_form_shape(fk_form_of(robot_type));
    // A form reading more joints than the model has would need joints the arm lacks.
    if (m.dof < form.joints || m.dof > 8) return NQ_ERR_UNSUPPORTED;

    out = ArmGeometry{};
    out.joints = m.dof;
    // Joint i turns about z between `before` and `after`: the modified convention
    // Rx(alpha) Tx(a) Rz(q + offset) Tz(d) puts all of it before (Rz(offset) Tz(d)
    // commutes with Rz(q)), so link frames are DH frames; the classic Rz(q) Tz(d)
    // Tx(a) Rx(alpha) puts all of it after, and the DH frame is the link's frame
    // times `after`. Joints the form does not read turn in place and carry nothing.
    Frame after_previous;
    for (int i = 0; i < m.dof; ++i) {
        Frame before, after;
        if (i < form.joints) {
            const double d = (form.d_read >> i) & 1u ? m.d[i] : 0.0;
            const double a = (form.a_read >> i) & 1u ? m.a[i] : 0.0;
            if (form.classic) {
                after = translation(0, 0, d) * translation(a, 0, 0) * quarter_x(form.twist[i]);
            } else {
                before = quarter_x(form.twist[i]) * translation(a, 0, 0) * rot_z(m.offset[i]) * translation(0, 0, d);
            }
        }
        JointGeometry& j = out.joint[i];
        j.origin = after_previous * before;
        j.lower = m.lower_limit[i];
        j.upper = m.upper_limit[i];
        j.velocity = m.max_speed[i];
        out.inertial[i] = inertial_of(links[i], after);
        after_previous = after;
        if (i + 1 == form.joints) {
            out.flange_link = i + 1;
            out.flange = after;
        }
    }
    return NQ_OK;
}

}  // namespace nq::description
