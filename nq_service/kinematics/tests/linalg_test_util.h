// Helpers shared by the linear-algebra tests: building mats from lists and
// converting to Eigen for reference results.
#ifndef NQ_KINEMATICS_TESTS_LINALG_TEST_UTIL_H
#define NQ_KINEMATICS_TESTS_LINALG_TEST_UTIL_H

#include <Eigen/Dense>
#include <initializer_list>
#include <random>
#include <vector>

#include "nq_linalg.h"

namespace nq::test {

// Values are listed row by row: {1, 2, 3, 4, 5, 6} as 2x3 puts 5 in row 1, column 1.
inline mat make_mat(int rows, int cols, std::initializer_list<float> values) {
    mat m = mat_init(rows, cols);
    std::vector<float> v(values);
    mat_set_value(&m, v.data());
    return m;
}

// Builds an n x 1 column, the layout in which the solvers return eigenvalues.
inline mat make_vec(std::initializer_list<float> values) {
    return make_mat(static_cast<int>(values.size()), 1, values);
}

// Widening to double is exact, so comparisons with tolerance 0 remain meaningful.
inline Eigen::MatrixXd to_eigen(const mat& m) {
    Eigen::MatrixXd e(m.rows, m.cols);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c) e(r, c) = m.data[r][c];
    return e;
}

// Narrows to float, so converting back may differ from e in the last digits.
inline mat from_eigen(const Eigen::MatrixXd& e) {
    mat m = mat_init(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int r = 0; r < e.rows(); ++r)
        for (int c = 0; c < e.cols(); ++c) m.data[r][c] = static_cast<float>(e(r, c));
    return m;
}

// The generator is taken by reference and advances by the entries drawn, so successive calls give
// different matrices.
inline mat random_mat(std::mt19937& rng, int rows, int cols) {
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    mat m = mat_init(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m.data[r][c] = dist(rng);
    return m;
}

}  // namespace nq::test

#endif  // NQ_KINEMATICS_TESTS_LINALG_TEST_UTIL_H
