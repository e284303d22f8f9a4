// Process-wide settings of the seven-joint solvers and the traversal switch.
// Each setter writes both values; they are atomics so concurrent solves see
// whole values (though possibly another thread's setting).
#include <atomic>

#include "kinematics/ik/ik_dispatch.h"

uint8_t defaut_traversal_mode = 1;

namespace {

constexpr float kLocalRange = 0.013f;
constexpr float kTraverseRange = 3.14f;

std::atomic<float> solution_range{kLocalRange};
std::atomic<int> search_strategy{1};

}  // namespace

void ikine_set_7dof_solver_search_strategy(int strategy) {
    search_strategy.store(strategy, std::memory_order_relaxed);
    solution_range.store(strategy == 1 ? kLocalRange : kTraverseRange, std::memory_order_relaxed);
}

int ikine_get_7dof_solver_search_strategy(void) { return search_strategy.load(std::memory_order_relaxed); }

void ikine_set_solution_range_nq51(float range) {
    solution_range.store(range, std::memory_order_relaxed);
    search_strategy.store(range > 1.0f ? 0 : 1, std::memory_order_relaxed);
}

float ikine_get_solution_range_nq51(void) { return solution_range.load(std::memory_order_relaxed); }

void Algo_Set_Redundant_Parameter_Traversal_Mode(bool traverse) {
    std::atomic_ref<uint8_t>(defaut_traversal_mode).store(0, std::memory_order_relaxed);
    ikine_set_solution_range_nq51(traverse ? kTraverseRange : kLocalRange);
    ikine_set_7dof_solver_search_strategy(traverse ? 0 : 1);
}

namespace nq {

void ik_reset_7dof_settings() {
    ikine_set_solution_range_nq51(kLocalRange);
    ikine_set_7dof_solver_search_strategy(1);
}

}  // namespace nq
