// TEMPORARY stand-ins (weak, hidden) for routines owned by the linear-algebra,
// parameter-store and inverse-kinematics-entry modules; the real definitions
// replace them at link time and this file goes once those modules are merged.
#include "kinematics/ik7/interim_deps.h"

#include <cmath>
#include <cstring>
#include <utility>

#define INTERIM extern "C" __attribute__((weak))

namespace {

struct Store {
    int robot_type = 0;
    DH_Params dh{};
    float upper[8]{}, lower[8]{}, vmax[8]{};
    float period = 0.002f;
    float range = 0.013f;
    int strategy = 1;
};
Store g_store;

float deg(double d) { return static_cast<float>(d * 3.14159265358979323846 / 180.0); }

}  // namespace

INTERIM mat mat_init(int rows, int cols) {
    mat m;
    std::memset(&m, 0, sizeof m);
    m.rows = rows;
    m.cols = cols;
    return m;
}
INTERIM mat vec_init(int n) { return mat_init(n, 1); }
INTERIM mat vec_zeros(int n) { return mat_init(n, 1); }
INTERIM mat mat_eye(int rows, int cols) {
    mat m = mat_init(rows, cols);
    for (int k = 0; k < rows && k < cols; ++k) m.data[k][k] = 1.0f;
    return m;
}
INTERIM mat mat_mult(mat A, mat B) {
    mat r = mat_init(A.rows, B.cols);
    if (A.cols != B.rows) {
        r.rows = r.cols = 0;
        return r;
    }
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < B.cols; ++j) {
            float s = 0.0f;
            for (int k = 0; k < A.cols; ++k) s += A.data[i][k] * B.data[k][j];
            r.data[i][j] = s;
        }
    return r;
}
INTERIM mat mat_T(mat A) {
    mat r = mat_init(A.cols, A.rows);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) r.data[j][i] = A.data[i][j];
    return r;
}
INTERIM mat mat_sub(mat A, mat B) {
    mat r = mat_init(A.rows, A.cols);
    if (A.rows != B.rows || A.cols != B.cols) {
        r.rows = r.cols = 0;
        return r;
    }
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) r.data[i][j] = A.data[i][j] - B.data[i][j];
    return r;
}
INTERIM int mat_inv(mat* out, mat A) {
    const int n = A.rows;
    if (n != A.cols) return 0;
    int prow[20], pcol[20];
    for (int k = 0; k < n; ++k) {
        int p = k, q = k;
        float piv = 0.0f, best = 0.0f;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(A.data[i][j]) > best) {
                    best = std::fabs(A.data[i][j]);
                    p = i;
                    q = j;
                    piv = A.data[i][j];
                }
        if (p != k)
            for (int j = 0; j < n; ++j) std::swap(A.data[p][j], A.data[k][j]);
        if (q != k)
            for (int i = 0; i < n; ++i) std::swap(A.data[i][q], A.data[i][k]);
        prow[k] = p;
        pcol[k] = q;
        float s[20], c[20];
        for (int j = 0; j < n; ++j) {
            s[j] = A.data[j][k];
            c[j] = -A.data[k][j] / piv;
        }
        s[k] = 1.0f;
        c[k] = 1.0f / piv;
        for (int j = 0; j < n; ++j)
            if (std::isnan(c[j]) || std::fabs(c[j]) > 3.4028235e38f) return -1;
        for (int j = 0; j < n; ++j) A.data[k][j] = A.data[j][k] = 0.0f;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) A.data[i][j] += s[i] * c[j];
    }
    for (int p = n - 1; p >= 0; --p) {
        if (prow[p] != p)
            for (int i = 0; i < n; ++i) std::swap(A.data[i][prow[p]], A.data[i][p]);
        if (pcol[p] != p)
            for (int j = 0; j < n; ++j) std::swap(A.data[pcol[p]][j], A.data[p][j]);
    }
    *out = A;
    return 1;
}
INTERIM float mat_det(mat A) {
    const int n = A.rows;
    if (n != A.cols) return INFINITY;
    float sign = 1.0f;
    for (int k = 0; k < n - 1; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(A.data[i][k]) > std::fabs(A.data[p][k])) p = i;
        if (A.data[p][k] == 0.0f) return 0.0f;
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(A.data[p][j], A.data[k][j]);
            sign = -sign;
        }
        for (int i = k + 1; i < n; ++i) {
            float f = A.data[i][k] / A.data[k][k];
            for (int c = k + 1; c < n; ++c) A.data[i][c] -= f * A.data[k][c];
        }
    }
    float d = sign;
    for (int k = 0; k < n; ++k) d *= A.data[k][k];
    return d;
}
INTERIM void marr_m(const float* a, const float* b, float* out) {
    float r[16];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j];
        r[4 * i + 3] = a[4 * i] * b[3] + a[4 * i + 1] * b[7] + a[4 * i + 2] * b[11] + a[4 * i + 3];
    }
    r[12] = r[13] = r[14] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(out, r, sizeof r);
}
INTERIM void array_cross(const float* a, const float* b, float* out) {
    float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}
INTERIM mat vec_Tdiff(mat T1, mat T2) {
    mat v = vec_init(6);
    for (int k = 0; k < 3; ++k)
        v.data[k][0] = T1.data[0][k] * (T2.data[0][3] - T1.data[0][3]) + T1.data[1][k] * (T2.data[1][3] - T1.data[1][3]) +
                       T1.data[2][k] * (T2.data[2][3] - T1.data[2][3]);
    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = T1.data[0][i] * T2.data[0][j] + T1.data[1][i] * T2.data[1][j] + T1.data[2][i] * T2.data[2][j];
    v.data[3][0] = 0.5f * (M[2][1] - M[1][2]);
    v.data[4][0] = 0.5f * (M[0][2] - M[2][0]);
    v.data[5][0] = 0.5f * (M[1][0] - M[0][1]);
    return v;
}
INTERIM mat vec_angle_axis_diff(mat T1, mat T2) {
    mat v = vec_init(6);
    float M[3][3];
    for (int i = 0; i < 3; ++i) {
        v.data[i][0] = T2.data[i][3] - T1.data[i][3];
        for (int j = 0; j < 3; ++j) M[i][j] = T2.data[i][0] * T1.data[j][0] + T2.data[i][1] * T1.data[j][1] + T2.data[i][2] * T1.data[j][2];
    }
    float w[3] = {M[2][1] - M[1][2], M[0][2] - M[2][0], M[1][0] - M[0][1]};
    float t = M[0][0] + M[1][1] + M[2][2];
    float n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (!(n < 1e-16f)) {
        float k = static_cast<float>(std::atan2(static_cast<double>(n), static_cast<double>(t - 1.0f)) / n);
        for (int i = 0; i < 3; ++i) v.data[3 + i][0] = k * w[i];
    } else if (!(t > 0.0f)) {
        for (int i = 0; i < 3; ++i) v.data[3 + i][0] = 1.5707964f * (M[i][i] + 1.0f);
    }
    return v;
}

INTERIM int libalgo_set_robot_and_sensor_type(int robot_type, int /*sensor_type*/) {
    g_store = Store{};
    g_store.robot_type = robot_type;
    // d, a, offset (deg), upper, lower (deg), speed (deg/s)
    static const double nq51[7][6] = {{0.2405, 0, 0, 178, -178, 180}, {0, 0, 0, 130, -130, 180}, {0.256, 0, 0, 178, -178, 225},
                                      {0, 0, 0, 135, -135, 225},      {0.21, 0, 0, 178, -178, 225}, {0, 0, 0, 128, -128, 225},
                                      {0.144, 0, 0, 360, -360, 225}};
    static const double m57[7][6] = {{0.218, 0, 0, 172, -172, 180},      {0, 0, 0, 105, -105, 180},   {0.28, 0, 0, 172, -172, 180},
                                     {0, 0.04, 0, 55, -170, 180},        {0.2525, -0.019, 0, 172, -172, 225},
                                     {0, 0, 90, 120, -90, 225},          {0.0905, 0.067, 0, 172, -172, 225}};
    const double(*t)[6] = robot_type == 1 ? nq51 : robot_type == 7 ? m57 : nullptr;
    if (!t) return -1;
    for (int i = 0; i < 7; ++i) {
        g_store.dh.d[i] = static_cast<float>(t[i][0]);
        g_store.dh.a[i] = static_cast<float>(t[i][1]);
        g_store.dh.offset[i] = deg(t[i][2]);
        g_store.upper[i] = deg(t[i][3]);
        g_store.lower[i] = deg(t[i][4]);
        g_store.vmax[i] = deg(t[i][5]);
    }
    return 0;
}
INTERIM int libalgo_get_robot_type(void) { return g_store.robot_type; }
INTERIM void libalgo_get_dh_value(DH_Params* out) { *out = g_store.dh; }
INTERIM void libalgo_set_dh_params(const DH_Params* p) {
    for (int i = 0; i < 7; ++i) {
        g_store.dh.d[i] = p->d[i];
        g_store.dh.a[i] = p->a[i];
        g_store.dh.alpha[i] = p->alpha[i];
        g_store.dh.offset[i] = p->offset[i];
    }
}
INTERIM void libalgo_get_modeling_jointlim_max(float* out) {
    for (int i = 0; i < 8; ++i) out[i] = g_store.upper[i] + g_store.dh.offset[i];
}
INTERIM void libalgo_get_modeling_jointlim_min(float* out) {
    for (int i = 0; i < 8; ++i) out[i] = g_store.lower[i] + g_store.dh.offset[i];
}
INTERIM void libalgo_set_jointlim_max(const float* v) { std::memcpy(g_store.upper, v, sizeof g_store.upper); }
INTERIM void libalgo_set_jointlim_min(const float* v) { std::memcpy(g_store.lower, v, sizeof g_store.lower); }
INTERIM void libalgo_get_jointlim_max(float* out) { std::memcpy(out, g_store.upper, sizeof g_store.upper); }
INTERIM void libalgo_get_jointlim_min(float* out) { std::memcpy(out, g_store.lower, sizeof g_store.lower); }
INTERIM void libalgo_get_joint_vel_maxlim(float* out) { std::memcpy(out, g_store.vmax, sizeof g_store.vmax); }
INTERIM void libalgo_set_joint_vel_maxlim(const float* v) { std::memcpy(g_store.vmax, v, sizeof g_store.vmax); }
INTERIM float libalgo_get_control_loop_period(void) { return g_store.period; }
INTERIM void libalgo_set_control_loop_period(float s) { g_store.period = s; }

INTERIM float ikine_get_solution_range_nq51(void) { return g_store.range; }
INTERIM void ikine_set_solution_range_nq51(float r) {
    g_store.range = r;
    g_store.strategy = r > 1.0f ? 0 : 1;
}
INTERIM int ikine_get_7dof_solver_search_strategy(void) { return g_store.strategy; }
INTERIM void ikine_set_7dof_solver_search_strategy(int s) {
    g_store.strategy = s;
    g_store.range = s == 1 ? 0.013f : 3.14f;
}
INTERIM void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse) {
    ikine_set_solution_range_nq51(traverse ? 3.14f : 0.013f);
    ikine_set_7dof_solver_search_strategy(traverse ? 0 : 1);
}
