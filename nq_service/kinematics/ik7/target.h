// Conversions between the solvers' 16-float transforms and the library's mat.
#ifndef NQ_KINEMATICS_IK7_TARGET_H
#define NQ_KINEMATICS_IK7_TARGET_H

#include "kinematics/ik7/ik7_deps.h"

namespace nq::ik7 {

// Rows 1-3 of a homogeneous 4x4 mat; the last row is taken as 0 0 0 1.
inline void transform_from_mat(const mat& m, float* T) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) T[4 * i + j] = m.data[i][j];
    T[12] = T[13] = T[14] = 0.0f;
    T[15] = 1.0f;
}

inline void mat_from_transform(const float* T, mat& m) {
    la::init(m, 4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.data[i][j] = T[4 * i + j];
}

inline Matrix matrix_from_transform(const float* T) {
    Matrix m{};
    m.rows = 4;
    m.cols = 4;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.data[i][j] = T[4 * i + j];
    return m;
}

inline float sign_or_plus(float x) { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace nq::ik7

#endif  // NQ_KINEMATICS_IK7_TARGET_H
