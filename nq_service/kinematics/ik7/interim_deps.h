// TEMPORARY: declarations of the linear-algebra, parameter-store and solver-setting
// routines the seven-joint solvers call, until the owning modules are merged.
// Delete this file and interim_deps.cpp then, and include their headers instead.
#pragma once

#include <cstdint>

#include "nq_export.h"
#include "nq_types.h"

extern "C" {

typedef struct {
    int rows;
    int cols;
    float data[20][20];
} mat;

typedef struct {
    float d[8];
    float a[8];
    float alpha[8];
    float offset[8];
    float compensation[4][8];
} DH_Params;

mat mat_init(int rows, int cols);
mat vec_init(int n);
mat vec_zeros(int n);
mat mat_eye(int rows, int cols);
mat mat_mult(mat A, mat B);
mat mat_T(mat A);
mat mat_sub(mat A, mat B);
int mat_inv(mat* out, mat A);
float mat_det(mat A);
void marr_m(const float* a, const float* b, float* out);
void array_cross(const float* a, const float* b, float* out);
mat vec_Tdiff(mat T1, mat T2);
mat vec_angle_axis_diff(mat T1, mat T2);

int libalgo_set_robot_and_sensor_type(int robot_type, int sensor_type);
int libalgo_get_robot_type(void);
void libalgo_get_dh_value(DH_Params* out);
void libalgo_set_dh_params(const DH_Params* p);
void libalgo_get_modeling_jointlim_max(float* out);
void libalgo_get_modeling_jointlim_min(float* out);
void libalgo_set_jointlim_max(const float* v);
void libalgo_set_jointlim_min(const float* v);
void libalgo_get_jointlim_max(float* out);
void libalgo_get_jointlim_min(float* out);
void libalgo_get_joint_vel_maxlim(float* out);
void libalgo_set_joint_vel_maxlim(const float* v);
float libalgo_get_control_loop_period(void);
void libalgo_set_control_loop_period(float s);

float ikine_get_solution_range_nq51(void);
void ikine_set_solution_range_nq51(float r);
int ikine_get_7dof_solver_search_strategy(void);
void ikine_set_7dof_solver_search_strategy(int s);
void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse);
}
