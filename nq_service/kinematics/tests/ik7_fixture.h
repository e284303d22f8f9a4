// Shared by the seven-joint inverse-kinematics tests: an independent double-
// precision forward kinematics of both arms, seeded random configurations and
// helpers to build targets.
#ifndef NQ_KINEMATICS_TESTS_IK7_FIXTURE_H
#define NQ_KINEMATICS_TESTS_IK7_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "kinematics/ik7/ik7_deps.h"
#include "nq_ikine7.h"

namespace ik7test {

using Joints = std::array<float, 7>;
// Checks solver answers against a forward kinematics of its own. reference_fk chains the link
// frames in double, to_mat rounds the pose to a float target, solve hands that target to the
// solver of the chosen model, and expect_reaches feeds the answer back through reference_fk. DH
// values and joint limits are read from the library's store on each call, so a model must be
// loaded first, as the fixtures' SetUp does, and a test that changes the store changes these
// helpers too.
inline constexpr int kNq51 = 1;
inline constexpr int kMor5 = 7;

struct Frame {
    double R[3][3];
    double p[3];
};

// B's origin is turned into A's axes before A's origin is added. C must start zeroed because the
// rotation entries accumulate with +=.
inline Frame mul(const Frame& A, const Frame& B) {
    Frame C{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) C.R[i][j] += A.R[i][k] * B.R[k][j];
        C.p[i] = A.p[i];
        for (int k = 0; k < 3; ++k) C.p[i] += A.R[i][k] * B.p[k];
    }
    return C;
}

// Modified DH link: RotX(alpha) TransX(a) RotZ(theta) TransZ(d).
inline Frame link(double alpha_deg, double a, double theta, double d) {
    // Only alpha is in degrees; theta is already in radians.
    const double al = alpha_deg * M_PI / 180.0, ca = std::cos(al), sa = std::sin(al);
    const double c = std::cos(theta), s = std::sin(theta);
    // With alpha = -90 deg, sa is -1 and ca is about 0, so d runs along the previous frame's y
    // axis and the origin is (a, d, 0).
    Frame F{{{c, -s, 0}, {ca * s, ca * c, -sa}, {sa * s, sa * c, ca}}, {a, -sa * d, ca * d}};
    return F;
}

// Flange pose of joint angles q (radians) with the store's DH values.
inline Frame reference_fk(int robot_type, const Joints& q) {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    // Twist angles in degrees. The two models differ in the sign of entries 3 to 5, and a type
    // other than kNq51 gets the second table.
    static const double nq51_alpha[7] = {0, -90, 90, -90, 90, -90, 90};
    static const double mor5_alpha[7] = {0, -90, 90, 90, -90, 90, 90};
    const double* alpha = robot_type == kNq51 ? nq51_alpha : mor5_alpha;
    Frame F{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        // NQ51 ignores the stored a values, while its d and offset values still come from the
        // store.
        const double a = robot_type == kNq51 ? 0.0 : dh.a[i];
        F = mul(F, link(alpha[i], a, static_cast<double>(q[i]) + dh.offset[i], dh.d[i]));
    }
    return F;
}

inline mat to_mat(const Frame& F) {
    mat m = mat_init(4, 4);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.data[i][j] = static_cast<float>(F.R[i][j]);
        m.data[i][3] = static_cast<float>(F.p[i]);
    }
    // Of the bottom row only this corner is written; the other three entries stay as mat_init left
    // them.
    m.data[3][3] = 1.0f;
    return m;
}

struct Residual {
    double position, rotation;
};

inline Residual residual(int robot_type, const Joints& q, const mat& target) {
    const Frame F = reference_fk(robot_type, q);
    double dp = 0, dr = 0;
    for (int i = 0; i < 3; ++i) {
        dp += std::pow(F.p[i] - target.data[i][3], 2);
        for (int j = 0; j < 3; ++j) dr += std::pow(F.R[i][j] - target.data[i][j], 2);
    }
    // The Frobenius norm of the rotation difference over sqrt(2) equals 2 sin(angle / 2), which is
    // the angle itself when small: 0.001 rad gives 0.001. A half turn gives 2, not pi.
    return {std::sqrt(dp), std::sqrt(dr / 2.0)};
}

struct Limits {
    float lo[8], hi[8];
};
inline Limits limits() {
    Limits l;
    libalgo_get_jointlim_min(l.lo);
    libalgo_get_jointlim_max(l.hi);
    return l;
}

// Uniform inside the limits, keeping `margin` radians clear of them.
inline Joints random_joints(std::mt19937& rng, float margin = 0.02f) {
    const Limits l = limits();
    Joints q;
    for (int i = 0; i < 7; ++i) {
        // The margin must stay below half of the narrowest joint range, or the bounds cross and
        // the distribution's precondition fails.
        std::uniform_real_distribution<float> d(l.lo[i] + margin, l.hi[i] - margin);
        q[i] = d(rng);
    }
    return q;
}

inline constexpr double kReachPosition = 1e-4;  // m
inline constexpr double kReachRotation = 1e-3;  // rad

// The answer lands on the target and lies inside the joint limits.
inline void expect_reaches(int robot_type, const Joints& q, const mat& target) {
    const Residual r = residual(robot_type, q, target);
    EXPECT_LT(r.position, kReachPosition);
    EXPECT_LT(r.rotation, kReachRotation);
    // Limits are fetched at check time, so a test that tightens them before solving is also judged
    // by the tightened ones. Both ends are allowed.
    const Limits l = limits();
    for (int i = 0; i < 7; ++i) {
        EXPECT_GE(q[i], l.lo[i]) << "joint " << i + 1;
        EXPECT_LE(q[i], l.hi[i]) << "joint " << i + 1;
    }
}

inline int solve(int robot_type, const Joints& ref, const mat& target, Joints& out) {
    // The NQ51 solver writes into its reference array, so it gets a copy and the caller's ref
    // stays usable for later comparisons.
    Joints scratch = ref;
    return robot_type == kNq51 ? inverse_kinematics_nq_51(scratch.data(), out.data(), target)
                               : inverse_kinematics_mor5(ref.data(), out.data(), target);
}

// |det(J J^T)| of the 57-family flange Jacobian at joint angles q.
inline float mor5_manipulability(const Joints& q) {
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    float qm[7];
    // jacobian_mor5 takes angles with the DH offsets already added, unlike solve, which takes
    // plain joint angles.
    for (int i = 0; i < 7; ++i) qm[i] = q[i] + dh.offset[i];
    mat J, T;
    jacobian_mor5(qm, &J, &T, dh.d[0], dh.d[2], dh.d[4], dh.d[6], dh.a[3], dh.a[4], dh.a[6]);
    // J is 6x7, so J J^T is 6x6 and its determinant falls to zero at a singularity. Rounding can
    // push it slightly below zero there, hence the absolute value.
    return std::fabs(mat_det(mat_mult(J, mat_T(J))));
}

// One model loaded; targets are flange poses of joint angles.
template <int RobotType>
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(libalgo_set_robot_and_sensor_type(RobotType, 0), 0); }
    static mat target_of(const Joints& q) { return to_mat(reference_fk(RobotType, q)); }
    // The qualification is required: this member hides the namespace function of the same name.
    static void expect_reaches(const Joints& q, const mat& target) { ik7test::expect_reaches(RobotType, q, target); }
};

class Ik7Test : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(libalgo_set_robot_and_sensor_type(GetParam(), 0), 0); }
    int type() const { return GetParam(); }
    void set_search(bool on) { Algo_Set_Redundant_Parameter_Traversal_Mode(on); }
};

// Test name suffixes must be unique and may hold only letters and digits, so the names carry no
// hyphen or space.
inline std::string model_name(const ::testing::TestParamInfo<int>& info) {
    return info.param == kNq51 ? "NQ51" : "Model57";
}

}  // namespace ik7test

#endif  // NQ_KINEMATICS_TESTS_IK7_FIXTURE_H
