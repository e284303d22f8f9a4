// The opt-in schematic collision model: a cylinder around each link's segment
// (from the link's origin to the next joint), an approximation that is not the
// arm's shape, and the link pairs whose cylinders touch in a posture; and the pairs
// of links that always touch around the gripper.
#ifndef NQ_MOVEIT_CONFIG_SCHEMATIC_H
#define NQ_MOVEIT_CONFIG_SCHEMATIC_H

#include <optional>
#include <string>
#include <vector>

#include "arm_model.h"
#include "config_text.h"

namespace nq_moveit {

// The name every schematic collision element carries.
inline constexpr const char* kSchematicName = "schematic_approximation_not_the_arm_shape";

// The arm's description with the cylinders (radius in metres) added to its links;
// nullopt when a link cannot be found in the text.
std::optional<std::string> schematic_urdf(const Arm& arm, double radius);

// Pairs of links (not joined by a joint) whose cylinders come closer than twice
// the radius with the chain's joints at `posture`: always in contact, never worth checking.
std::vector<LinkPair> touching_links(const Arm& arm, const std::vector<double>& posture, double radius);

// The pairs of links a joint joins.
std::vector<LinkPair> adjacent_links(const Arm& arm);

// With the gripper: each of its links beside the arm's links that reach the flange (the
// flange, the link it is fixed to, and the links whose segments end where it stands;
// "Adjacent", unless a joint joins them), and the two fingers, which meet when closed
// ("Default"). None without it.
std::vector<LinkPair> gripper_links(const Arm& arm);

}  // namespace nq_moveit

#endif  // NQ_MOVEIT_CONFIG_SCHEMATIC_H
