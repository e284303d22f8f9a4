// One implementation of the fixed-size matrix operations for Matrix (4x4) and
// Matrix_dim7 (7x7). Counts are clamped to the storage so that a header that
// claims more rows than the array holds never indexes past it.
#ifndef NQ_KINEMATICS_CORE_SMALL_MATRIX_H
#define NQ_KINEMATICS_CORE_SMALL_MATRIX_H

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "nq_types.h"

namespace nq {

template <class M>
constexpr int capacity_of() {
    return static_cast<int>(std::extent_v<decltype(M::data)>);
}

// A header count as it may stand in a result: never above the storage.
template <class M>
inline int16_t clamp_header(int count) {
    constexpr int cap = capacity_of<M>();
    return static_cast<int16_t>(count > cap ? cap : count);
}

// A count as a loop bound: 0 .. storage.
template <class M>
inline int loop_bound(int count) {
    constexpr int cap = capacity_of<M>();
    return count <= 0 ? 0 : (count > cap ? cap : count);
}

template <class M>
inline M zeroed(int rows, int cols) {
    M r{};
    r.rows = clamp_header<M>(rows);
    r.cols = clamp_header<M>(cols);
    return r;
}

template <class M>
inline M identity_of(int n) {
    M r = zeroed<M>(n, n);
    for (int i = 0, e = loop_bound<M>(n); i < e; ++i) r.data[i][i] = 1.0f;
    return r;
}

template <class M>
inline M transpose_of(const M& a) {
    M r = zeroed<M>(a.cols, a.rows);
    const int rows = loop_bound<M>(a.rows), cols = loop_bound<M>(a.cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) r.data[j][i] = a.data[i][j];
    return r;
}

// Each term in single precision, summed in double, rounded once.
template <class M>
inline M product_of(const M& a, const M& b) {
    M r = zeroed<M>(a.rows, b.cols);
    const int rows = loop_bound<M>(a.rows), cols = loop_bound<M>(b.cols);
    const int inner = loop_bound<M>(a.cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) sum += static_cast<double>(a.data[i][k] * b.data[k][j]);
            r.data[i][j] = static_cast<float>(sum);
        }
    return r;
}

template <class M>
inline M sum_of(const M& a, const M& b, int op) {
    M r = zeroed<M>(a.rows, a.cols);
    const int rows = loop_bound<M>(a.rows), cols = loop_bound<M>(a.cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            r.data[i][j] = op > 0 ? a.data[i][j] + b.data[i][j] : a.data[i][j] - b.data[i][j];
    return r;
}

template <class M>
inline M scaled_of(const M& a, float s) {
    M r = zeroed<M>(a.rows, a.cols);
    const int rows = loop_bound<M>(a.rows), cols = loop_bound<M>(a.cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) r.data[i][j] = a.data[i][j] * s;
    return r;
}

// Gauss-Jordan elimination with full pivoting on the rows x rows block; every
// other entry passes through. A zero pivot leaves non-finite entries.
template <class M>
inline M inverse_of(M a) {
    constexpr int cap = capacity_of<M>();
    const int n = loop_bound<M>(a.rows);
    int is[cap], js[cap];
    for (int k = 0; k < n; ++k) {
        float best = 0.0f;
        is[k] = k;
        js[k] = k;
        bool found = false;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j) {
                const float v = std::fabs(a.data[i][j]);
                if (!found || v > best) {
                    best = v;
                    is[k] = i;
                    js[k] = j;
                    found = true;
                }
            }
        if (is[k] != k)
            for (int j = 0; j < n; ++j) std::swap(a.data[k][j], a.data[is[k]][j]);
        if (js[k] != k)
            for (int i = 0; i < n; ++i) std::swap(a.data[i][k], a.data[i][js[k]]);
        const double p = a.data[k][k];
        double row[cap], col[cap];
        for (int j = 0; j < n; ++j) row[j] = j == k ? 1.0 / p : -static_cast<double>(a.data[k][j]) / p;
        for (int i = 0; i < n; ++i) col[i] = i == k ? 1.0 : static_cast<double>(a.data[i][k]);
        for (int j = 0; j < n; ++j) a.data[k][j] = 0.0f;
        for (int i = 0; i < n; ++i) a.data[i][k] = 0.0f;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a.data[i][j] = static_cast<float>(static_cast<double>(a.data[i][j]) + col[i] * row[j]);
    }
    for (int k = n - 1; k >= 0; --k) {
        if (js[k] != k)
            for (int j = 0; j < n; ++j) std::swap(a.data[k][j], a.data[js[k]][j]);
        if (is[k] != k)
            for (int i = 0; i < n; ++i) std::swap(a.data[i][k], a.data[i][is[k]]);
    }
    return a;
}

}  // namespace nq

#endif  // NQ_KINEMATICS_CORE_SMALL_MATRIX_H
