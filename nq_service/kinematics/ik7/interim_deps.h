// TEMPORARY: the seven-joint solver settings belong to the inverse-kinematics
// entry module; these declarations and the weak stand-ins in interim_deps.cpp
// go once that module is merged.
#pragma once

#include "nq_export.h"

extern "C" {
float ikine_get_solution_range_nq51(void);
void ikine_set_solution_range_nq51(float r);
int ikine_get_7dof_solver_search_strategy(void);
void ikine_set_7dof_solver_search_strategy(int s);
void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse);
}
