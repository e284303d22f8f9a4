// Conversions between Euler angles (R = Rz*Ry*Rx), quaternions (w first),
// rotation matrices and homogeneous transforms, all in single precision.
#include <cmath>

#include "kinematics/core/small_matrix.h"
#include "nq_kinematics.h"

// Turns orientations and rigid transforms from one form into another by closed formulas, without
// any shared state. The rotation matrix is the hub: a quaternion reaches Euler angles through it,
// and a homogeneous transform is split into a position plus both orientation forms, or built from
// a position and one of them. Only Euler angles to quaternion takes a direct route, by half-angle
// products. Matrix inputs are taken to be true rotations; they are neither checked nor
// orthonormalised. The algo_ and Algo_ functions forward to the same routines.
Matrix euler_to_matrix(Euler e) {
    float sx, cx, sy, cy, sz, cz;
    sincosf(e.rx, &sx, &cx);
    sincosf(e.ry, &sy, &cy);
    sincosf(e.rz, &sz, &cz);
    Matrix r = nq::zeroed<Matrix>(3, 3);
    r.data[0][0] = cz * cy;
    r.data[0][1] = cz * sy * sx - sz * cx;
    r.data[0][2] = cz * sy * cx + sz * sx;
    r.data[1][0] = sz * cy;
    r.data[1][1] = sz * sy * sx + cz * cx;
    r.data[1][2] = sz * sy * cx - cz * sx;
    r.data[2][0] = -sy;
    r.data[2][1] = cy * sx;
    r.data[2][2] = cy * cx;
    return r;
}

// Normalised on the way; a (near) zero quaternion means no rotation.
Matrix quat_to_matrix(Quat q) {
    const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Dividing by the squared length here normalises without a square root. For w = z = 1 and x =
    // y = 0, n is 2 and s is 1, so r[0][0] = 0 and r[1][0] = 1, a quarter turn about z. With s = 0
    // the formulas leave the identity.
    const float s = n > 1e-6f ? 2.0f / n : 0.0f;
    Matrix r = nq::zeroed<Matrix>(3, 3);
    r.data[0][0] = 1.0f - s * (q.y * q.y + q.z * q.z);
    r.data[0][1] = s * (q.x * q.y - q.w * q.z);
    r.data[0][2] = s * (q.x * q.z + q.w * q.y);
    r.data[1][0] = s * (q.x * q.y + q.w * q.z);
    r.data[1][1] = 1.0f - s * (q.x * q.x + q.z * q.z);
    r.data[1][2] = s * (q.y * q.z - q.w * q.x);
    r.data[2][0] = s * (q.x * q.z - q.w * q.y);
    r.data[2][1] = s * (q.y * q.z + q.w * q.x);
    r.data[2][2] = 1.0f - s * (q.x * q.x + q.y * q.y);
    return r;
}

namespace {
// Angles below -3.13 are reported one turn up, so values lie in [-3.13, 3.153...].
float wrap_low(float a) { return a < -3.13f ? a + 6.2831855f : a; }
}  // namespace

Euler matrix_to_euler(Matrix m) {
    const auto& r = m.data;
    Euler e;
    // The square root equals |cos(ry)| and is never negative, so ry stays within a quarter turn
    // either side of zero.
    e.ry = std::atan2(-r[2][0], std::sqrt(r[0][0] * r[0][0] + r[1][0] * r[1][0]));
    if (r[2][0] > 0.999999f) {
        // Gimbal lock: rx and rz turn about the same axis; report the whole in rx.
        e.rx = -std::atan2(r[0][1], r[1][1]);
        e.rz = 0.0f;
    } else if (r[2][0] < -0.999999f) {
        // With ry near +90 degrees, r[0][1] is sin(rx - rz) and r[1][1] is cos(rx - rz), so the
        // difference is reported; near -90 degrees, in the branch above, it is the sum. Angles rx
        // = 0.5 and rz = 0.2 give 0.3 here and 0.7 there.
        e.rx = std::atan2(r[0][1], r[1][1]);
        e.rz = 0.0f;
    } else {
        // Both arguments of each atan2 carry the same positive factor cos(ry), which cancels.
        e.rx = std::atan2(r[2][1], r[2][2]);
        e.rz = std::atan2(r[1][0], r[0][0]);
    }
    // A half turn that rounding puts at -3.1415 is reported as about 3.1417, while -3.1 stays as
    // it is.
    e.rx = wrap_low(e.rx);
    e.ry = wrap_low(e.ry);
    e.rz = wrap_low(e.rz);
    return e;
}

// Shepperd's branches on strict comparisons; the sign of w is not normalised.
Quat matrix_to_quat(Matrix m) {
    const auto& r = m.data;
    Quat q;
    const float t = r[0][0] + r[1][1] + r[2][2];
    // In each branch s is four times the component set to 0.25 * s, chosen so that the divisor
    // stays well away from zero. A half turn about z has the diagonal -1, -1, 1, so t = -1 and the
    // last branch runs with s = 4 and z = 1.
    if (t > 0.0f) {
        const float s = 2.0f * std::sqrt(t + 1.0f);
        q.w = 0.25f * s;
        q.x = (r[2][1] - r[1][2]) / s;
        q.y = (r[0][2] - r[2][0]) / s;
        q.z = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const float s = 2.0f * std::sqrt(r[0][0] + 1.0f - r[1][1] - r[2][2]);
        q.w = (r[2][1] - r[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (r[0][1] + r[1][0]) / s;
        q.z = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const float s = 2.0f * std::sqrt(r[1][1] + 1.0f - r[0][0] - r[2][2]);
        q.w = (r[0][2] - r[2][0]) / s;
        q.x = (r[0][1] + r[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (r[1][2] + r[2][1]) / s;
    } else {
        const float s = 2.0f * std::sqrt(r[2][2] + 1.0f - r[0][0] - r[1][1]);
        q.w = (r[1][0] - r[0][1]) / s;
        q.x = (r[0][2] + r[2][0]) / s;
        q.y = (r[1][2] + r[2][1]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

Quat euler_to_quat(Euler e) {
    float sx, cx, sy, cy, sz, cz;
    sincosf(0.5f * e.rx, &sx, &cx);
    sincosf(0.5f * e.ry, &sy, &cy);
    sincosf(0.5f * e.rz, &sz, &cz);
    Quat q;
    q.w = cx * cy * cz + sx * sy * sz;
    q.x = sx * cy * cz - cx * sy * sz;
    q.y = cx * sy * cz + sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    return q;
}

Euler quat_to_euler(Quat q) { return matrix_to_euler(quat_to_matrix(q)); }

Pose transformation_matrix_to_pose(Matrix t) {
    Pose p;
    p.position[0] = t.data[0][3];
    p.position[1] = t.data[1][3];
    p.position[2] = t.data[2][3];
    p.quaternion = matrix_to_quat(t);
    p.euler = matrix_to_euler(t);
    return p;
}

namespace {
Matrix transform_of(const Matrix& rotation, const float position[3]) {
    Matrix t = rotation;
    // The copied header still says 3x3, and only the rows x cols block counts, so without this the
    // translation column would be ignored.
    t.rows = t.cols = 4;
    for (int i = 0; i < 3; ++i) t.data[i][3] = position[i];
    t.data[3][0] = t.data[3][1] = t.data[3][2] = 0.0f;
    t.data[3][3] = 1.0f;
    return t;
}
}  // namespace

Matrix pose_euler_to_transformation_matrix(Pose p) { return transform_of(euler_to_matrix(p.euler), p.position); }
Matrix pose_quat_to_transformation_matrix(Pose p) { return transform_of(quat_to_matrix(p.quaternion), p.position); }

// The caller supplies the angle theta between q1 and q2 and the step phi.
Quat quaternion_interpolation(float theta, float phi, Quat q1, Quat q2) {
    // The weights are sin(theta - phi) / sin(theta) and sin(phi) / sin(theta): phi = 0 returns q1
    // and phi = theta returns q2. Phi is an angle in radians, not a fraction, and theta must not
    // be 0 or a multiple of pi because its sine is the divisor.
    const float k = 1.0f / std::sin(theta);
    const float a = std::sin(theta - phi);
    const float b = std::sin(phi);
    Quat q;
    q.w = (a * q1.w + b * q2.w) * k;
    q.x = (a * q1.x + b * q2.x) * k;
    q.y = (a * q1.y + b * q2.y) * k;
    q.z = (a * q1.z + b * q2.z) * k;
    return q;
}

Matrix algo_euler_to_matrix(Euler e) { return euler_to_matrix(e); }
Matrix algo_pose_to_matrix(Pose p) { return pose_euler_to_transformation_matrix(p); }
Pose algo_matrix_to_pose(Matrix m) { return transformation_matrix_to_pose(m); }
Matrix Algo_Euler2Matrix(Euler e) { return algo_euler_to_matrix(e); }
Matrix Algo_Pos2Matrix(Pose p) { return algo_pose_to_matrix(p); }
Pose Algo_Matrix2Pos(Matrix m) { return algo_matrix_to_pose(m); }
Euler Algo_Quaternion2Euler(Quat q) { return quat_to_euler(q); }
Quat Algo_Euler2Quaternion(Euler e) { return euler_to_quat(e); }
