// Poses relative to frames, and small moves of a pose: translations along work
// or tool axes and turns about a frame's axes (Rodrigues' formula).
#include <cmath>

#include "kinematics/core/forward_kinematics.h"
#include "kinematics/core/frame_globals.h"
#include "kinematics/core/param_store.h"

namespace {

Matrix transform_of(const Pose& p) { return pose_euler_to_transformation_matrix(p); }

Matrix translation(float x, float y, float z) {
    Matrix t = unit_matrix(4);
    t.data[0][3] = x;
    t.data[1][3] = y;
    t.data[2][3] = z;
    return t;
}

// A frame of the store (x, y, z, rx, ry, rz) as a Pose; the quaternion stays zero.
Pose frame_pose(const float cs[6]) { return Pose{{cs[0], cs[1], cs[2]}, {0, 0, 0, 0}, {cs[3], cs[4], cs[5]}}; }

Pose with_orientation(const Pose& p, Euler e) {
    return Pose{{p.position[0], p.position[1], p.position[2]}, euler_to_quat(e), e};
}

// The axis a selector picks: 1 or -1 selects, a later axis wins; -1 when none.
int selected_axis(const int* sel) {
    int axis = -1;
    if (sel)
        for (int i = 0; i < 3; ++i)
            if (sel[i] == 1 || sel[i] == -1) axis = i;
    return axis;
}

// R(e) * Rot(k, theta) for a unit axis k given in the axes of e.
Euler turn_about(const float k[3], Euler e, float theta) {
    const float c = std::cos(theta), s = std::sin(theta), v = 1.0f - c;
    const float kx = k[0], ky = k[1], kz = k[2];
    Matrix turn = zero_matrix(3, 3);
    turn.data[0][0] = c + kx * kx * v;
    turn.data[0][1] = kx * ky * v - kz * s;
    turn.data[0][2] = kx * kz * v + ky * s;
    turn.data[1][0] = kx * ky * v + kz * s;
    turn.data[1][1] = c + ky * ky * v;
    turn.data[1][2] = ky * kz * v - kx * s;
    turn.data[2][0] = kx * kz * v - ky * s;
    turn.data[2][1] = ky * kz * v + kx * s;
    turn.data[2][2] = c + kz * kz * v;
    return matrix_to_euler(matrix_m(euler_to_matrix(e), turn));
}

constexpr float kDegreesIn = 0.017453292f;  // single-precision degree factor of the joint moves
constexpr float kRadiansIn = 1.0f;

// The model's joints (dof of them, scaled into radians) in 8 floats, zero beyond.
void joints_of(const nq::KinModel& m, const float* joint, float scale, float q[8]) {
    for (int i = 0; i < 8; ++i) q[i] = i < m.dof ? joint[i] * scale : 0.0f;
}

// The tool pose in work coordinates for joints given in the caller's unit.
Pose tool_pose_of(const nq::KinModel& m, const float* joint, float scale) {
    float q[8];
    joints_of(m, joint, scale, q);
    return transformation_matrix_to_pose(nq::fk_work_tool(m, q));
}

// An axis code of a caller into a selector; anything unknown selects nothing.
void selector_for(int axis_index, int sel[3]) {
    for (int i = 0; i < 3; ++i) sel[i] = i == axis_index ? 1 : 0;
}

}  // namespace

// --- frame transforms -----------------------------------------------------------

Pose algo_base_to_workframe(Matrix m, Pose p) { return transformation_matrix_to_pose(matrix_m(m, transform_of(p))); }
Pose Algo_Base2WorkFrame(Matrix m, Pose p) { return algo_base_to_workframe(m, p); }

Pose algo_workframe_to_base(Matrix m, Pose p) {
    return transformation_matrix_to_pose(matrix_m(matrix_inv(m), transform_of(p)));
}
Pose Algo_WorkFrame2Base(Matrix m, Pose p) { return algo_workframe_to_base(m, p); }

// W * T(p) * Tt with W and Tt the transforms of the current work and tool frames.
Pose Algo_End2Tool(Pose p) {
    const Matrix w = Algo_Pos2Matrix(nq::load_frame_pose(g_work_pose));
    const Matrix tt = Algo_Pos2Matrix(nq::load_frame_pose(g_tool_pose));
    const Pose q = Algo_Matrix2Pos(matrix_m(Algo_Pos2Matrix(p), tt));
    return Algo_Base2WorkFrame(w, q);
}

Pose Algo_Tool2End(Pose p) {
    const Matrix w = Algo_Pos2Matrix(nq::load_frame_pose(g_work_pose));
    const Matrix tt = Algo_Pos2Matrix(nq::load_frame_pose(g_tool_pose));
    const Pose q = Algo_WorkFrame2Base(w, p);
    return Algo_Matrix2Pos(matrix_m(Algo_Pos2Matrix(q), matrix_inv(tt)));
}

// --- pose moves -------------------------------------------------------------------

Pose dPosMoveWork(Pose p, const float* step) {
    Pose r{};
    for (int i = 0; i < 3; ++i) r.position[i] = p.position[i] + (step ? step[i] : 0.0f);
    return r;
}

// The position moves along the pose's own axes; the orientation is read back
// from the product without wrapping.
Pose dPosMoveTool(Pose p, const float* step) {
    const Matrix m = step ? matrix_m(transform_of(p), translation(step[0], step[1], step[2])) : transform_of(p);
    const auto& r = m.data;
    Euler e;
    e.rx = std::atan2(r[2][1], r[2][2]);
    e.ry = std::atan2(-r[2][0], std::sqrt(r[2][1] * r[2][1] + r[2][2] * r[2][2]));
    e.rz = std::atan2(r[1][0], r[0][0]);
    return Pose{{r[0][3], r[1][3], r[2][3]}, euler_to_quat(e), e};
}

// An unknown frame leaves the position where it is: a zero position would send
// the arm to the base origin.
Pose dPosMove(Pose p, const float* step, int frame) {
    if (frame == 0) return dPosMoveWork(p, step);
    if (frame == 1) return dPosMoveTool(p, step);
    return dPosMoveWork(p, nullptr);
}

Pose rotateMove(Pose p, const float* step, int frame) {
    Euler e = p.euler;
    if (step && (frame == 0 || frame == 1)) {
        const nq::KinModel m = nq::kin_snapshot();
        const Pose f = frame_pose(frame == 0 ? m.work_cs : m.tool_cs);
        for (int axis = 0; axis < 3; ++axis) {
            const float angle = step[3 + axis] * 3.1415927f / 180.0f;
            if (angle == 0.0f) continue;  // NaN is not zero: it turns, and shows
            int sel[3];
            selector_for(axis, sel);
            e = frame == 0 ? Rodrigues_rotate_simplify(sel, e, angle, f)
                           : Rodrigues_rotate_simplify_tool(sel, e, angle, f);
        }
    }
    return with_orientation(p, e);
}

Pose algo_pose_move(Pose p, const float* step, int frame) {
    if (!step || (frame != 0 && frame != 1)) return p;
    const Pose r = rotateMove(p, step, frame);
    const Pose t = dPosMove(p, step, frame);
    return Pose{{t.position[0], t.position[1], t.position[2]}, r.quaternion, r.euler};
}
Pose Algo_PoseMove(Pose p, const float* step, int frame) { return algo_pose_move(p, step, frame); }

// --- orientation steps ------------------------------------------------------------

// Turns e by theta about the selected axis of frame f as seen from the base.
// With no axis selected the orientation is returned as it is.
Euler Rodrigues_rotate_simplify(const int* sel, Euler e, float theta, Pose f) {
    const int axis = selected_axis(sel);
    if (axis < 0) return e;
    Matrix rp = euler_to_matrix(e);
    rp.rows = rp.cols = 4;
    rp.data[3][3] = 1.0f;
    const Matrix m = matrix_m(matrix_inv(rp), transform_of(f));  // f's axes in the axes of e
    const float k[3] = {m.data[0][axis], m.data[1][axis], m.data[2][axis]};
    return turn_about(k, e, theta);
}

Euler Rodrigues_rotate_simplify_tool(const int* sel, Euler e, float theta, Pose) {
    const int axis = selected_axis(sel);
    if (axis < 0) return e;
    float k[3] = {0, 0, 0};
    k[axis] = 1.0f;
    return turn_about(k, e, theta);
}

// --- moves from joint angles --------------------------------------------------------

Pose algo_rotate_move(const float* joint, int axis, float angle, Pose f) {
    if (!joint) return nq::refused_pose();
    const Pose fk = tool_pose_of(nq::kin_snapshot(), joint, kDegreesIn);
    int sel[3];
    selector_for(axis - 1, sel);
    return with_orientation(fk, Rodrigues_rotate_simplify(sel, fk.euler, angle * 3.1415927f / 180.0f, f));
}
Pose Algo_RotateMove(const float* joint, int axis, float angle, Pose f) {
    return algo_rotate_move(joint, axis, angle, f);
}

Pose step_attitude(const float* joint, float angle, int frame, int axis) {
    if (!joint) return nq::refused_pose();
    const nq::KinModel m = nq::kin_snapshot();
    const Pose fk = tool_pose_of(m, joint, kRadiansIn);
    int sel[3];
    selector_for(axis - 3, sel);
    const Euler e = frame == 0 ? Rodrigues_rotate_simplify(sel, fk.euler, angle, frame_pose(m.work_cs))
                               : Rodrigues_rotate_simplify_tool(sel, fk.euler, angle, frame_pose(m.tool_cs));
    return with_orientation(fk, e);
}

// The tool pose shifted along its own axes, in work coordinates. The install
// rotation is part of the chain, as in the forward kinematics, so a zero shift
// returns the forward-kinematics pose on a tilted base too.
Pose algo_cartesian_tool(const float* joint, float x, float y, float z) {
    const nq::KinModel m = nq::kin_snapshot();
    if (!joint || !m.usable()) return nq::refused_pose();
    float q[8];
    joints_of(m, joint, kDegreesIn, q);
    const Matrix p = matrix_m(nq::fk_world_tool(m, q), translation(x, y, z));
    return algo_base_to_workframe(m.work_matrix, transformation_matrix_to_pose(p));
}
Pose Algo_Cartesian_Tool(const float* joint, float x, float y, float z) { return algo_cartesian_tool(joint, x, y, z); }
