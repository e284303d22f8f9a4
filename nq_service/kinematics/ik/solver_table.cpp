// Which solver serves which robot type.
#include "kinematics/ik/ik_solvers.h"
#include "kinematics/ik7/ik7_solvers.h"

namespace nq {
namespace {

constexpr IkSolverEntry kNone{nullptr, nullptr, -1};

// Index = robot type. The snapped joint is the last one of the arm.
constexpr IkSolverEntry kSolvers[] = {
    {ik_nq4, nullptr, 5},      // 0 NQ41
    {nullptr, ik_nq51, 6},     // 1 NQ51 (seven joints)
    kNone,                     // 2 no model
    {ik_nqk28_2, nullptr, 5},  // 3 model 28
    {ik_nqk28_3, nullptr, 5},  // 4 model 28, second form
    {ik_zev4, nullptr, 5},     // 5 ZEV41
    {ik_zev4, nullptr, 5},     // 6 model 27
    {nullptr, ik_mor5, -1},    // 7 model 57 (seven joints; gets the caller's reference unsnapped)
    {ik_zev4, nullptr, 5},     // 8 ZEV28
};

}  // namespace

const IkSolverEntry* ik_solver_entry(int robot_type) {
    if (robot_type < 0 || robot_type >= static_cast<int>(sizeof kSolvers / sizeof kSolvers[0])) return nullptr;
    const IkSolverEntry& e = kSolvers[robot_type];
    return e.six || e.seven ? &e : nullptr;
}

}  // namespace nq
