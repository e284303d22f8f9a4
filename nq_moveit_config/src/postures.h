// The group states a user starts from: `home` and `ready`.
#ifndef NQ_MOVEIT_CONFIG_POSTURES_H
#define NQ_MOVEIT_CONFIG_POSTURES_H

#include <vector>

#include "arm_model.h"
#include "config_text.h"

namespace nq_moveit {

// home: every joint of the chain at zero, the posture the description draws (a
// joint whose range excludes zero at its nearest limit). ready: tool0 pointing
// straight down in front of the arm, solved by the library's inverse kinematics
// from home; left out for an arm it finds no such posture for. Both inside the
// limits. Needs the pair loaded into this process's model (load_arm does).
std::vector<Posture> named_postures(const Arm& arm);

// Whether the library's inverse kinematics solves the arm's own poses: a model it has
// no solver for solves none, and MoveIt could plan nothing for it. Needs the pair
// loaded, as named_postures does.
bool has_inverse_kinematics(const Arm& arm);

}  // namespace nq_moveit

#endif  // NQ_MOVEIT_CONFIG_POSTURES_H
