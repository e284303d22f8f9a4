// TEMPORARY stand-ins (weak, hidden) for the seven-joint solver settings of the
// inverse-kinematics entry module; its definitions replace them at link time.
#include "kinematics/ik7/interim_deps.h"

#define INTERIM extern "C" __attribute__((weak))

namespace {
float g_range = 0.013f;
int g_strategy = 1;
}  // namespace

INTERIM float ikine_get_solution_range_nq51(void) { return g_range; }
INTERIM void ikine_set_solution_range_nq51(float r) {
    g_range = r;
    g_strategy = r > 1.0f ? 0 : 1;
}
INTERIM int ikine_get_7dof_solver_search_strategy(void) { return g_strategy; }
INTERIM void ikine_set_7dof_solver_search_strategy(int s) {
    g_strategy = s;
    g_range = s == 1 ? 0.013f : 3.14f;
}
INTERIM void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse) {
    ikine_set_solution_range_nq51(traverse ? 3.14f : 0.013f);
    ikine_set_7dof_solver_search_strategy(traverse ? 0 : 1);
}
