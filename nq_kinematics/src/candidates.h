// Turning the library's answers into the plugin's candidates: each joint a
// whole turn nearer the seed where its limits allow, then only those inside the
// limits and the consistency limits, nearest to the seed first.
#ifndef NQ_KINEMATICS_CANDIDATES_H
#define NQ_KINEMATICS_CANDIDATES_H

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace nq_kinematics {

inline constexpr std::size_t kMaxJoints = 7;

// One set of joint values, of which the first count are used: a query handles
// a few dozen of them and allocates none.
struct Joints {
    std::array<double, kMaxJoints> value{};
    std::size_t count = 0;

    std::span<double> all() { return {value.data(), count}; }
    std::span<const double> all() const { return {value.data(), count}; }
    std::vector<double> vector() const { return {value.begin(), value.begin() + count}; }
    static Joints of(std::span<const double> q);
};

struct JointLimits {
    std::vector<double> lower;
    std::vector<double> upper;
};

// Each joint value of q moved by whole turns as near to seed as the limits
// allow (unchanged where no turn fits); a value a rounding error past a limit
// is put on it.
void turn_nearest(std::span<double> q, std::span<const double> seed, const JointLimits& limits);

// Whether q lies inside the limits, and within consistency (empty: any
// distance) of the seed.
bool admissible(std::span<const double> q, std::span<const double> seed, const JointLimits& limits,
                const std::vector<double>& consistency);

// Squared distance in joint space.
double distance2(std::span<const double> a, std::span<const double> b);

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_CANDIDATES_H
