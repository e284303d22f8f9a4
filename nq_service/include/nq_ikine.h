// Inverse kinematics: the exported entry (degrees), its record form, the
// radian dispatcher, the per-model six-joint solvers, the seven-joint solver
// settings and the limit and speed checks.
#ifndef NQ_IKINE_H
#define NQ_IKINE_H

#include <stdint.h>
#include <sys/time.h>

#include "nq_linalg.h"
#include "nq_types.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

// One request of Algo_Inverse_Kinematics_Wrap; the answer lands in q_out.
typedef struct {
    const float* q_in;   // reference joints, degrees
    const Pose* q_pose;  // target
    float q_out[7];      // solution, degrees
    uint8_t flag;        // 1: orientation from the Euler angles, else from the quaternion
} IK_Params;

// 0 solution in q_out; 19 input rejected (null, non-finite, quaternion norm
// outside [0.99, 1.01] with flag 0, reference outside the joint limits);
// 21 no solution. q_out is written only on success.
NQ_API int Algo_Inverse_Kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag);
// The record must be writable: the result goes to its q_out.
NQ_API int Algo_Inverse_Kinematics_Wrap(const IK_Params* params);
NQ_API void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse);

// Degree adapters without input checks; the dispatcher's status passes through.
NQ_API int invoke_inverse_kinematics(const float* q_in, const Pose* pose, float* q_out, uint8_t flag);
NQ_API int invoke_inverse_kinematics_with_judgment_overspeed(const float* q_in, const Pose* pose, float* q_out,
                                                             uint8_t flag);

// Radians. 0, -1 no solution, -2 solutions only outside the joint limits,
// -4 no solver for the loaded model.
NQ_API int inverse_kinematics(const float* q_ref, const Pose* pose, float* q_out, uint8_t form);
NQ_API Matrix calc_Tbase2tool_from_Pose(const Pose* pose, uint8_t form);

// Six-joint solvers: tool target in robot base coordinates.
NQ_API int inverse_kinematics_nq4(const float* q_ref, float* q_out, Matrix target);
NQ_API int inverse_kinematics_zev4(const float* q_ref, float* q_out, Matrix target);
NQ_API int inverse_kinematics_nqk28_2(const float* q_ref, float* q_out, Matrix target);
NQ_API int inverse_kinematics_nqk28_3(const float* q_ref, float* q_out, Matrix target);

// Seven-joint solver settings.
NQ_API void ikine_set_7dof_solver_search_strategy(int strategy);
NQ_API int ikine_get_7dof_solver_search_strategy(void);
NQ_API void ikine_set_solution_range_nq51(float range);
NQ_API float ikine_get_solution_range_nq51(void);

// Checks and helpers.
NQ_API int nq_algo_judgment_overpos(const float* q);
NQ_API int joint_overspeed_judgment(const float* q1, const float* q2, float factor);
NQ_API int invoke_joint_overspeed_judgment(const float* q1, const float* q2, float factor);
NQ_API double find_nearest_joint(const double* ref, double* cand, const double* tol, double lo, double hi);
NQ_API int find_min_index(const double* v, int n);
NQ_API int get_time_of_day(struct timeval* tv);

// While non-zero, each Algo_Inverse_Kinematics call resets the seven-joint
// settings to strategy 1, range 0.013.
NQ_API uint8_t defaut_traversal_mode;
// Wall-clock time of invoke_inverse_kinematics_with_judgment_overspeed, ms.
NQ_API double invoke_inverse_time_total_min;
NQ_API double invoke_inverse_time_total_max;

#endif  // NQ_IKINE_H
