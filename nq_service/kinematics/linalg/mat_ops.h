// Internal reference-based forms of the general matrix library. The exported
// functions take and return 1608-byte values; solvers that loop call these
// instead so no block is copied needlessly. Every output may alias an input.
#ifndef NQ_KINEMATICS_LINALG_MAT_OPS_H
#define NQ_KINEMATICS_LINALG_MAT_OPS_H

#include "nq_linalg.h"

namespace nq::la {

constexpr int kMax = NQ_MAT_MAX;

// Loop bound for a stored count: never negative, never past the storage.
inline int span(int n) { return n < 0 ? 0 : (n > kMax ? kMax : n); }
// Count as stored in a result: kept as given (zero or negative included) but
// never above the storage.
inline int cap(int n) { return n > kMax ? kMax : n; }
inline bool in_block(int idx1, int count) { return idx1 >= 1 && idx1 <= span(count); }

// Construction: the whole record is cleared, so records built here compare
// and copy deterministically.
void init(mat& out, int rows, int cols);
void eye(mat& out, int rows, int cols);
void vec(mat& out, int n);

// Arithmetic; a count mismatch leaves out as a 0x0 matrix.
void mul(const mat& a, const mat& b, mat& out);
void transpose(const mat& a, mat& out);
void add(const mat& a, const mat& b, mat& out);
void sub(const mat& a, const mat& b, mat& out);
void scale(float k, const mat& a, mat& out);

// Column vectors: element i is data[i][0]. The length of norm/dot is
// max(rows, cols) of the first argument; the element-wise forms keep the
// first argument's counts.
float norm2(const mat& v);
float norm_inf(const mat& v);
float dot(const mat& a, const mat& b);
void vec_add(const mat& a, const mat& b, mat& out);
void vec_sub(const mat& a, const mat& b, mat& out);
void vec_scale(float k, const mat& v, mat& out);

float abs_max(const mat& a);
int is_hermitian(const mat& a);
float trace(const mat& a);

// Decompositions
void diag(const mat& a, mat& out);
void qr(const mat& a, mat& q, mat& r);
int eig(int max_iter, float tol, const mat& a, mat& values);
int hermitian_eig(int max_iter, float tol, const mat& a, mat& values, mat& vectors);
void svd(const mat& a, mat& u, mat& s, mat& v);
int inverse(const mat& a, mat& out);  // 1 ok, 0 not square, -1 singular; out untouched unless 1
float det(const mat& a);

// Homogeneous transforms held in a 4x4 mat
void from_matrix(const Matrix& m, mat& out);
void rigid_inverse(const mat& t, mat& out);
void tdiff(const mat& t1, const mat& t2, mat& out);
void angle_axis_diff(const mat& t1, const mat& t2, mat& out);

}  // namespace nq::la

#endif  // NQ_KINEMATICS_LINALG_MAT_OPS_H
