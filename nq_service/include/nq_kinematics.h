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
    ROBOT_TYPE_NONE_2 = 2,  // never loadable
    ROBOT_TYPE_28 = 3,
    ROBOT_TYPE_28_SECOND = 4,  // second form of model 28
    ROBOT_TYPE_ZEV41 = 5,
    ROBOT_TYPE_27 = 6,
    ROBOT_TYPE_57 = 7,
    ROBOT_TYPE_ZEV28 = 8,
    ROBOT_TYPE_GENERIC_7 = 9  // seven joints, all DH values zero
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

// ---------------------------------------------------------------------------
// Parameter store (radians, metres, seconds). Thread-safe: setters are
// serialised and computations read one consistent model.
NQ_API int libalgo_init(void);
NQ_API int libalgo_clear(void);
NQ_API int libalgo_set_robot_and_sensor_type(int robot_type, int sensor_type);
NQ_API int libalgo_get_robot_type(void);
NQ_API int libalgo_get_sensor_type(void);
NQ_API int16_t libalgo_get_rbt_dof(void);

NQ_API void libalgo_set_robot_install_angle(const float angle[3]);
NQ_API void libalgo_get_robot_install_angle(float out[3]);
NQ_API void libalgo_get_robot_install_angle_matrix(Matrix* out);
NQ_API void libalgo_get_robot_gravity_acc(float out[3]);
NQ_API void libalgo_set_tool_cs_params(const float p[6]);
NQ_API void libalgo_get_tool_cs_params(float out[6]);
NQ_API void libalgo_get_tool_cs_matrix(Matrix* out);
NQ_API void libalgo_set_work_cs_params(const float p[6]);
NQ_API void libalgo_get_work_cs_params(float out[6]);
NQ_API void libalgo_get_work_cs_to_base_matrix(Matrix* out);
NQ_API void libalgo_set_payload_params(const Payload_Params* p);
NQ_API void libalgo_get_payload_params(Payload_Params* out);

NQ_API void libalgo_get_dh_value(DH_Params* out);
NQ_API void libalgo_set_dh_params(const DH_Params* p);
NQ_API void libalgo_set_dh_compensation_value(const DH_Params* p);
NQ_API void libalgo_get_dh_compensation_value(DH_Params* out);
NQ_API void libalgo_set_dh_params_default(void);
NQ_API void libalgo_get_dh_params_default(DH_Params* out);
NQ_API int libalgo_check_dh_params_is_default(void);

NQ_API void libalgo_set_jointlim_max(const float v[8]);
NQ_API void libalgo_get_jointlim_max(float out[8]);
NQ_API void libalgo_set_jointlim_min(const float v[8]);
NQ_API void libalgo_get_jointlim_min(float out[8]);
NQ_API void libalgo_set_joint_vel_maxlim(const float v[8]);
NQ_API void libalgo_get_joint_vel_maxlim(float out[8]);
NQ_API void libalgo_set_joint_acc_maxlim(const float v[8]);
NQ_API void libalgo_get_joint_acc_maxlim(float out[8]);
NQ_API void libalgo_get_modeling_jointlim_max(float out[8]);
NQ_API void libalgo_get_modeling_jointlim_min(float out[8]);
NQ_API void libalgo_set_joint_config(int16_t joint, const Joint_Config* c);
NQ_API void libalgo_get_joint_config(int16_t joint, Joint_Config* out);
NQ_API void libalgo_set_joint_direction(const float* v);
NQ_API void libalgo_get_joint_direction(float out[7]);
NQ_API void libalgo_set_trajectory_planning_joint_cmd(const float v[8]);
NQ_API void libalgo_get_trajectory_planning_joint_cmd(float out[8]);
NQ_API void libalgo_get_trajectory_planning_joint_cur(float out[8]);

NQ_API void libalgo_get_dynamics_params(Dynamics_Params* out);
NQ_API void libalgo_set_dynamics_identification_params(const float p[49]);
NQ_API void libalgo_set_drag_regulation_factor(const float p[14]);
NQ_API void libalgo_set_link_dynamics_params(const Link_Dynamics* p);
NQ_API void libalgo_get_link_dynamics_params(Link_Dynamics* out);
NQ_API void libalgo_set_link_dynamics_params_default(void);
NQ_API void libalgo_get_link_dynamics_params_default(Link_Dynamics* out);
NQ_API void libalgo_update_feedback_data(const Feedback_Data* fb);
NQ_API void libalgo_get_robot_feedback_data(Feedback_Data* out);
NQ_API void libalgo_set_user_collision_threshold(const float v[21]);
NQ_API void libalgo_get_user_collision_threshold(float out[21]);
NQ_API void libalgo_set_control_loop_period(float s);
NQ_API float libalgo_get_control_loop_period(void);
NQ_API void libalgo_set_tcp_config(const float p[4]);
NQ_API void libalgo_get_tcp_config(float out[4]);
NQ_API int libalgo_set_safety_level(uint16_t level);
NQ_API uint16_t libalgo_get_safety_level(void);
NQ_API int libalgo_set_system_all_dof(int n);
NQ_API int libalgo_get_system_all_dof(void);
NQ_API void libalgo_set_is_avoid_Singularity(int on);
NQ_API int libalgo_get_is_avoid_Singularity(void);
NQ_API void libalgo_set_dynamics_model_type(int t);
NQ_API int libalgo_get_dynamics_model_type(void);

// ---------------------------------------------------------------------------
// Forward kinematics, joints in radians (8 floats; a form reads 6 or 7).
// With no model loaded (none yet, or a rejected type/sensor pair) every form
// and composition refuses: all entries of its result are NaN.
NQ_API Matrix forward_kinematics_e_nq41(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_nq41(const float q[8]);
NQ_API Position3 forward_kinematics_pos_nq41(const float q[8]);
NQ_API Matrix forward_kinematics_e_nq51(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_nq51(const float q[8]);
NQ_API Position3 forward_kinematics_pos_nq51(const float q[8]);
NQ_API Matrix forward_kinematics_e_nqk28_2(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_nqk28_2(const float q[8]);
NQ_API Position3 forward_kinematics_pos_nqk28_2(const float q[8]);
NQ_API Matrix forward_kinematics_e_nqk28_3(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_nqk28_3(const float q[8]);
NQ_API Position3 forward_kinematics_pos_nqk28_3(const float q[8]);
NQ_API Matrix forward_kinematics_e_zev4(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_zev4(const float q[8]);
NQ_API Position3 forward_kinematics_pos_zev4(const float q[8]);
NQ_API Matrix forward_kinematics_e_mor5(const float q[8]);
NQ_API Matrix forward_kinematics_rotate_mor5(const float q[8]);
NQ_API Position3 forward_kinematics_pos_mor5(const float q[8]);

NQ_API Matrix forward_kinematics_e(const float q[8]);                   // F
NQ_API Matrix forward_kinematics_world_to_flange(const float q[8]);     // I * F
NQ_API Pose_Matrix forward_kinematics_for_unity(const float q[8]);      // I * (F * T)
NQ_API Pose forward_kinematics(const float q[8]);                       // W * (I * (F * T))
NQ_API Position3 forward_kinematics_pos(const float q[8]);              // W * I * F * T
NQ_API Position3 forward_kinematics_pos_calibration(const float q[8]);  // I * F * T
NQ_API Matrix forward_kinematics_rotate(const float q[8]);              // rotation of W * I * F * T
NQ_API Matrix forward_kinematics_rotate_flange(const float q[8]);       // rotation of W * I * F

// ---------------------------------------------------------------------------
// Kinematics interface in user units (degrees, rpm, metres, radians). Joint
// arrays hold one value per joint of the loaded model.
NQ_API float angleU;  // install angles about x, y, z (rad) as last given to Algo_Set_Angle
NQ_API float angleV;
NQ_API float angleH;
NQ_API Pose g_tool_pose;  // current tool frame (read by Algo_End2Tool / Algo_Tool2End)
NQ_API Pose g_work_pose;  // current work frame

NQ_API int Algo_Init_Sys_Data(RobotType type, SensorType sensor);
NQ_API void Algo_Set_Angle(float x, float y, float z);
NQ_API void Algo_Get_Angle(float* x, float* y, float* z);
NQ_API Pose Algo_Forward_Kinematics(const float* joint);
NQ_API Matrix Forward_Kinematics_e(const float* joint);
NQ_API void Algo_Set_WorkFrame(const FRAME* f);
NQ_API void Algo_Get_Curr_WorkFrame(FRAME* f);
NQ_API void Algo_Set_ToolFrame(const FRAME* f);
NQ_API void Algo_Get_Curr_ToolFrame(FRAME* f);
NQ_API void Algo_Set_Joint_Max_Limit(const float* deg);
NQ_API void Algo_Get_Joint_Max_Limit(float* deg);
NQ_API void Algo_Set_Joint_Min_Limit(const float* deg);
NQ_API void Algo_Get_Joint_Min_Limit(float* deg);
NQ_API void Algo_Set_Joint_Max_Speed(const float* rpm);
NQ_API void Algo_Get_Joint_Max_Speed(float* rpm);
NQ_API void Algo_Set_Joint_Max_Acc(const float* v);
NQ_API void Algo_Get_Joint_Max_Acc(float* v);

// The unit adapter under the Algo_* functions.
NQ_API int invoke_libalgo_init(void);
NQ_API int invoke_libalgo_set_robot_type(int robot_type, int sensor_type);
NQ_API void invoke_libalgo_set_robot_install_angle(float x, float y, float z);
NQ_API void invoke_libalgo_get_robot_install_angle(float* x, float* y, float* z);
NQ_API void invoke_libalgo_set_tool_cs_params(const FRAME* f);
NQ_API void invoke_libalgo_get_tool_cs_params(FRAME* f);
NQ_API void invoke_libalgo_set_work_cs_params(const FRAME* f);
NQ_API void invoke_libalgo_get_work_cs_params(FRAME* f);
NQ_API void invoke_libalgo_set_jointlim_max(const float* deg);
NQ_API void invoke_libalgo_get_jointlim_max(float* deg);
NQ_API void invoke_libalgo_set_jointlim_min(const float* deg);
NQ_API void invoke_libalgo_get_jointlim_min(float* deg);
NQ_API void invoke_libalgo_set_joint_vel_maxlim(const float* rpm);
NQ_API void invoke_libalgo_get_joint_vel_maxlim(float* rpm);
NQ_API void invoke_libalgo_set_joint_acc_maxlim(const float* v);
NQ_API void invoke_libalgo_get_joint_acc_maxlim(float* v);
NQ_API void invoke_libalgo_set_control_loop_period(float s);
NQ_API Pose invoke_forward_kinematics(const float* deg);
NQ_API Matrix invoke_forward_kinematics_e(const float* deg);

// ---------------------------------------------------------------------------
// Frame transforms and pose moves. Steps: dx, dy, dz (m), then rotations about
// x, y, z (degrees). Frame 0: work-frame axes, 1: the pose's own (tool) axes.
NQ_API Pose Algo_Base2WorkFrame(Matrix m, Pose p);
NQ_API Pose algo_base_to_workframe(Matrix m, Pose p);
NQ_API Pose Algo_WorkFrame2Base(Matrix m, Pose p);
NQ_API Pose algo_workframe_to_base(Matrix m, Pose p);
NQ_API Pose Algo_End2Tool(Pose p);
NQ_API Pose Algo_Tool2End(Pose p);
NQ_API Pose Algo_PoseMove(Pose p, const float* step, int frame);
NQ_API Pose algo_pose_move(Pose p, const float* step, int frame);
NQ_API Pose dPosMove(Pose p, const float* step, int frame);
NQ_API Pose dPosMoveWork(Pose p, const float* step);
NQ_API Pose dPosMoveTool(Pose p, const float* step);
NQ_API Pose rotateMove(Pose p, const float* step, int frame);
NQ_API Euler Rodrigues_rotate_simplify(const int* sel, Euler e, float theta, Pose f);
NQ_API Euler Rodrigues_rotate_simplify_tool(const int* sel, Euler e, float theta, Pose f);
NQ_API Pose Algo_RotateMove(const float* joint, int axis, float angle, Pose f);
NQ_API Pose algo_rotate_move(const float* joint, int axis, float angle, Pose f);
NQ_API Pose step_attitude(const float* joint, float angle, int frame, int axis);
NQ_API Pose Algo_Cartesian_Tool(const float* joint, float x, float y, float z);
NQ_API Pose algo_cartesian_tool(const float* joint, float x, float y, float z);

#endif  // NQ_KINEMATICS_H
