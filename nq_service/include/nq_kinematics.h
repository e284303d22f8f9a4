// Kinematics core: 4x4 and 7x7 matrices, orientation and pose conversions, the
// arm-model parameter store, forward kinematics and frame transforms.
// Units: the Algo_* face takes degrees (joints, limits, install angles), rpm for
// speeds and metres/radians for poses; everything below it works in radians.
#ifndef NQ_KINEMATICS_H
#define NQ_KINEMATICS_H

#include <stdint.h>

#include "nq_types.h"

// ---------------------------------------------------------------------------
// Arm models and end sensors (values chosen from the controller's product text).
typedef int RobotType;
typedef int SensorType;

enum {
    ROBOT_TYPE_NQ41 = 0,
    ROBOT_TYPE_NQ51 = 1,
    ROBOT_TYPE_NONE_2 = 2,     // never loadable
    ROBOT_TYPE_28 = 3,
    ROBOT_TYPE_28_SECOND = 4,  // second form of model 28
    ROBOT_TYPE_ZEV41 = 5,
    ROBOT_TYPE_27 = 6,
    ROBOT_TYPE_57 = 7,
    ROBOT_TYPE_ZEV28 = 8,
    ROBOT_TYPE_GENERIC_7 = 9   // seven joints, all DH values zero
};

enum {
    SENSOR_TYPE_T = 0,   // "-T"
    SENSOR_TYPE_PG = 1,  // "-PG"
    SENSOR_TYPE_4H = 2   // "-4H"
};

// ---------------------------------------------------------------------------
// Records of the parameter store (radians, metres, seconds).

// DH arrays, index = joint - 1.
typedef struct {
    float d[8];
    float a[8];
    float alpha[8];
    float offset[8];
    float compensation[4][8];  // kept and returned; forward kinematics ignores them
} DH_Params;

typedef struct {
    float reserved_head[10];
    float upper_limit;  // rad
    float lower_limit;  // rad
    float max_speed;    // rad/s
    float max_acc;      // rad/s^2
    float reserved_tail[3];
} Joint_Config;

typedef struct {
    float mass;       // kg
    float centre[3];  // m
    float extra[7];
} Payload_Params;

typedef struct {
    float joint_1[8];
    float joint_2[8];  // current joints
    float other[55];
} Feedback_Data;

typedef struct {
    float xx, xy, xz, yy, yz, zz;  // inertia
    float mx, my, mz;              // mass times centre of mass
    float mass;                    // kg
} Link_Dynamics;

typedef struct {
    float drag_regulation_factor[8];
    float drag_regulation_factor_2[8];
    float ident_params_c[8];
    float ident_params_b[8];
    float ident_params[40];
    Link_Dynamics link[8];
} Dynamics_Params;

// Three floats returned by the position-only forward kinematics.
typedef struct {
    float x, y, z;
} Position3;

// The tool pose in world coordinates, as pose and as transform.
typedef struct {
    Pose pose;
    Matrix matrix;
} Pose_Matrix;

#ifdef __cplusplus
static_assert(sizeof(DH_Params) == 64 * 4, "DH_Params layout");
static_assert(sizeof(Joint_Config) == 17 * 4, "Joint_Config layout");
static_assert(sizeof(Payload_Params) == 11 * 4, "Payload_Params layout");
static_assert(sizeof(Feedback_Data) == 71 * 4, "Feedback_Data layout");
static_assert(sizeof(Link_Dynamics) == 10 * 4, "Link_Dynamics layout");
static_assert(sizeof(Dynamics_Params) == 152 * 4, "Dynamics_Params layout");
#endif

// ---------------------------------------------------------------------------
// 4x4 matrices (counts above 4 are clamped to the storage).
NQ_API Matrix zero_matrix(int16_t rows, int16_t cols);
NQ_API Matrix unit_matrix(int16_t n);
NQ_API Matrix matrix_t(Matrix a);
NQ_API Matrix matrix_m(Matrix a, Matrix b);
NQ_API Matrix matrix_a(Matrix a, Matrix b, int op);
NQ_API Matrix matrix_m_num(Matrix a, float s);
NQ_API Matrix matrix_inv(Matrix a);
NQ_API Matrix matrix_inv_full_rank(Matrix a);
NQ_API Matrix matrix_inv_coordinate_system(Matrix t);
NQ_API Matrix matrix_T2R(Matrix t);
NQ_API Matrix rotx(float theta);
NQ_API Matrix roty(float theta);
NQ_API Matrix rotz(float theta);
NQ_API Matrix cross(Matrix a, Matrix b);
NQ_API int nq_sign(float x);
NQ_API float my_atan2f(float y, float x);

// 7x7 matrices (counts above 7 are clamped to the storage).
NQ_API Matrix_dim7 unit_matrix_dim7(int16_t n);
NQ_API Matrix_dim7 matrix_t_dim7(Matrix_dim7 a);
NQ_API Matrix_dim7 matrix_m_dim7(Matrix_dim7 a, Matrix_dim7 b);
NQ_API Matrix_dim7 matrix_a_dim7(Matrix_dim7 a, Matrix_dim7 b, int op);
NQ_API Matrix_dim7 matrix_m_num_dim7(Matrix_dim7 a, float s);
NQ_API Matrix_dim7 matrix_inv_dim7(Matrix_dim7 a);
NQ_API Matrix_dim7 simp_matrix_inv77(Matrix_dim7 m);

// ---------------------------------------------------------------------------
// Orientation and pose conversions.
NQ_API Matrix euler_to_matrix(Euler e);
NQ_API Matrix quat_to_matrix(Quat q);
NQ_API Euler matrix_to_euler(Matrix m);
NQ_API Quat matrix_to_quat(Matrix m);
NQ_API Quat euler_to_quat(Euler e);
NQ_API Euler quat_to_euler(Quat q);
NQ_API Pose transformation_matrix_to_pose(Matrix t);
NQ_API Matrix pose_euler_to_transformation_matrix(Pose p);
NQ_API Matrix pose_quat_to_transformation_matrix(Pose p);
NQ_API Quat quaternion_interpolation(float theta, float phi, Quat q1, Quat q2);
NQ_API Matrix algo_euler_to_matrix(Euler e);
NQ_API Matrix algo_pose_to_matrix(Pose p);
NQ_API Pose algo_matrix_to_pose(Matrix m);
NQ_API Matrix Algo_Euler2Matrix(Euler e);
NQ_API Matrix Algo_Pos2Matrix(Pose p);
NQ_API Pose Algo_Matrix2Pos(Matrix m);
NQ_API Euler Algo_Quaternion2Euler(Quat q);
NQ_API Quat Algo_Euler2Quaternion(Euler e);

#endif
