// Flange transforms of every arm form as a chain of DH links, evaluated in
// single precision with one sine/cosine pair per joint. The twists of each
// form are multiples of 90 degrees, so a twist is a column permutation.
#include "kinematics/core/forward_kinematics.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "kinematics/core/small_matrix.h"

namespace nq {
namespace {

// Packs joint numbers counted from 1 into a mask whose bit 0 is joint 1: {1, 4, 6} gives 1 + 8 +
// 32 = 41. A joint left out has its d or a treated as zero, even if the model holds another value.
constexpr uint8_t bits(std::initializer_list<int> joints) {
    uint8_t mask = 0;
    for (int j : joints) mask = static_cast<uint8_t>(mask | (1u << (j - 1)));
    return mask;
}

// Indexed by FkForm.
constexpr FormShape kForms[] = {
    {6, false, {0, 1, 0, 1, -1, 1}, bits({1, 4, 6}), bits({3})},               // nq41
    {7, true, {-1, 1, -1, 1, -1, 1, 0}, bits({1, 3, 5, 7}), 0},                // nq51
    {6, false, {0, -1, 0, 1, -1, -1}, bits({1, 4, 6}), bits({2, 3, 4})},       // first 28 form
    {6, false, {0, -1, 0, 1, -1, 1}, bits({1, 2, 4, 6}), bits({2, 3, 4})},     // second 28 form
    {6, false, {0, -1, 0, 0, 1, -1}, bits({1, 4, 5, 6}), bits({2, 3, 4})},     // zev
    {7, false, {0, -1, 1, 1, -1, 1, 1}, bits({1, 3, 5, 7}), bits({4, 5, 7})},  // 57
};

struct Vec3 {
    float x, y, z;
};

inline Vec3 operator*(float k, Vec3 v) { return {k * v.x, k * v.y, k * v.z}; }
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 v) { return {-v.x, -v.y, -v.z}; }

// Rotation as its three columns (the frame's axes) plus the origin.
struct Chain {
    // The identity: the chain starts in the base frame, and each link then multiplies from the
    // right.
    Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 origin{0, 0, 0};

    void twist(int8_t code) {  // R * Rx(+-90)
        if (code == 0) return;
        // Rx(+90) turns the columns x, y, z into x, z, -y, so the twist costs no multiplication
        // and adds no rounding. Both old columns are copied first because each is overwritten from
        // the other.
        const Vec3 y = axis[1], z = axis[2];
        axis[1] = code > 0 ? z : -z;
        axis[2] = code > 0 ? -y : y;
    }
    void turn(float theta) {  // R * Rz(theta)
        float s, c;
        sincosf(theta, &s, &c);
        // The old x is still needed for the new y after axis[0] has been overwritten. The z axis
        // is the axis of the turn and stays.
        const Vec3 x = axis[0], y = axis[1];
        axis[0] = c * x + s * y;
        axis[1] = (-s) * x + c * y;
    }
};

// One instantiation per form: the twists and the DH entries read are
// compile-time constants, so the loop unrolls into the closed form.
template <FkForm kForm, bool kWithOrigin>
Chain evaluate_form(const KinModel& m, const float q[8]) {
    constexpr FormShape f = kForms[static_cast<int>(kForm)];
    Chain ch;
#pragma GCC unroll 7
    for (int i = 0; i < f.joints; ++i) {
        const bool reads_d = (f.d_read >> i) & 1u, reads_a = (f.a_read >> i) & 1u;
        if (f.classic) {
            // In a classic link the turn comes first and the twist last, so d runs along z before
            // the twist and a along the already turned x. The model's offsets are not added in
            // this branch.
            ch.turn(q[i]);
            if (kWithOrigin && reads_d) ch.origin = ch.origin + m.d[i] * ch.axis[2];
            if (kWithOrigin && reads_a) ch.origin = ch.origin + m.a[i] * ch.axis[0];
            ch.twist(f.twist[i]);
        } else {
            // Here a is applied after the twist but before the turn, so it does not swing with
            // this joint, and d follows the twisted z. For nq41 with all angles and offsets zero,
            // the origin ends at (a3, 0, d1 - d4 - d6).
            ch.twist(f.twist[i]);
            if (kWithOrigin && reads_a) ch.origin = ch.origin + m.a[i] * ch.axis[0];
            ch.turn(q[i] + m.offset[i]);
            if (kWithOrigin && reads_d) ch.origin = ch.origin + m.d[i] * ch.axis[2];
        }
    }
    return ch;
}

template <bool kWithOrigin>
Chain evaluate(FkForm form, const KinModel& m, const float q[8]) {
    // Turns the run-time form into a template argument. The nq41 case leaves the switch for the
    // return below, which also catches a value outside the enum.
    switch (form) {
        case FkForm::nq51: return evaluate_form<FkForm::nq51, kWithOrigin>(m, q);
        case FkForm::nqk28_2: return evaluate_form<FkForm::nqk28_2, kWithOrigin>(m, q);
        case FkForm::nqk28_3: return evaluate_form<FkForm::nqk28_3, kWithOrigin>(m, q);
        case FkForm::zev4: return evaluate_form<FkForm::zev4, kWithOrigin>(m, q);
        case FkForm::mor5: return evaluate_form<FkForm::mor5, kWithOrigin>(m, q);
        case FkForm::nq41: break;
    }
    return evaluate_form<FkForm::nq41, kWithOrigin>(m, q);
}

void put_rotation(Matrix& r, const Chain& ch) {
    for (int k = 0; k < 3; ++k) {
        r.data[0][k] = ch.axis[k].x;
        r.data[1][k] = ch.axis[k].y;
        r.data[2][k] = ch.axis[k].z;
    }
}

}  // namespace

// The enum value is the row number, so FkForm and kForms must keep the same order. The reference
// points into a static table and stays valid.
const FormShape& fk_form_shape(FkForm form) { return kForms[static_cast<int>(form)]; }

FkForm fk_form_of(int robot_type) {
    switch (robot_type) {
        case 1: return FkForm::nq51;
        case 3: return FkForm::nqk28_2;
        case 4: return FkForm::nqk28_3;
        case 5:
        case 6:
        case 8: return FkForm::zev4;
        case 7: return FkForm::mor5;
        default: return FkForm::nq41;  // 0, 2, 9 and every unknown value
    }
}

Matrix refused_matrix(int16_t rows, int16_t cols) {
    Matrix r;
    r.rows = rows;
    r.cols = cols;
    // All 16 entries are set, not just rows x cols, so reading past the header also meets NaN.
    for (auto& row : r.data)
        for (float& v : row) v = std::numeric_limits<float>::quiet_NaN();
    return r;
}

Pose refused_pose() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return Pose{{nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan}};
}

Position3 refused_position() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return Position3{nan, nan, nan};
}

Matrix fk_flange(FkForm form, const KinModel& m, const float q[8]) {
    if (!m.usable() || !q) return refused_matrix(4, 4);
    const Chain ch = evaluate<true>(form, m, q);
    Matrix r = zeroed<Matrix>(4, 4);
    put_rotation(r, ch);
    r.data[0][3] = ch.origin.x;
    r.data[1][3] = ch.origin.y;
    r.data[2][3] = ch.origin.z;
    r.data[3][3] = 1.0f;
    return r;
}

Matrix fk_flange_rotation(FkForm form, const KinModel& m, const float q[8]) {
    // With the 4x4 header, r.data[3][3] stays 0, so the result is a rotation block and not a
    // homogeneous transform to multiply with.
    const int16_t n = form == FkForm::mor5 ? 3 : 4;
    if (!m.usable() || !q) return refused_matrix(n, n);
    Matrix r = zeroed<Matrix>(n, n);
    put_rotation(r, evaluate<false>(form, m, q));
    return r;
}

Position3 fk_flange_position(FkForm form, const KinModel& m, const float q[8]) {
    if (!m.usable() || !q) return refused_position();
    const Chain ch = evaluate<true>(form, m, q);
    return Position3{ch.origin.x, ch.origin.y, ch.origin.z};
}

// The store's matrices have empty headers before the first load, so refuse
// before multiplying rather than rely on NaN propagating.
Matrix fk_world_flange(const KinModel& m, const float q[8]) {
    if (!m.usable() || !q) return refused_matrix(4, 4);
    return product_of(m.install_matrix, fk_flange(m, q));
}

Matrix fk_world_tool(const KinModel& m, const float q[8]) {
    if (!m.usable() || !q) return refused_matrix(4, 4);
    // Tool first, then install: the grouping does not matter in exact arithmetic, but in floats
    // another order can change the last digits.
    return product_of(m.install_matrix, product_of(fk_flange(m, q), m.tool_matrix));
}

Matrix fk_work_tool(const KinModel& m, const float q[8]) {
    if (!m.usable() || !q) return refused_matrix(4, 4);
    return product_of(m.work_matrix, fk_world_tool(m, q));
}

}  // namespace nq
