// Turning the library's solutions into the plugin's candidates: each joint a
// whole turn nearer the seed where its limits allow, then only those inside the
// limits and the consistency limits, nearest to the seed first.
#ifndef NQ_KINEMATICS_CANDIDATES_H
#define NQ_KINEMATICS_CANDIDATES_H

#include <vector>

namespace nq_kinematics {

struct JointLimits {
    std::vector<double> lower;
    std::vector<double> upper;
};

// The joint values of q each moved by whole turns as near to seed as the
// limits allow (unchanged where no turn fits).
std::vector<double> nearest_turns(const std::vector<double>& q, const std::vector<double>& seed,
                                  const JointLimits& limits);

// Whether q lies inside the limits, and within consistency (empty: any
// distance) of the seed.
bool admissible(const std::vector<double>& q, const std::vector<double>& seed, const JointLimits& limits,
                const std::vector<double>& consistency);

// Squared distance in joint space.
double distance2(const std::vector<double>& a, const std::vector<double>& b);

// Adds q to list unless a candidate within 1e-3 rad of it is there already.
void add_unique(std::vector<std::vector<double>>& list, const std::vector<double>& q);

// Sorts list by distance to seed, nearest first (equal ones keep their order).
void sort_by_distance(std::vector<std::vector<double>>& list, const std::vector<double>& seed);

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_CANDIDATES_H
