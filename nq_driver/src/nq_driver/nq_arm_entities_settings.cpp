// The teach, error-clear and push-setting message types.
#include "nq_arm_entity_templates.h"

NQ_ARM_SUBSCRIBE(nq_msgs::Jointteach);
NQ_ARM_SUBSCRIBE(nq_msgs::Posteach);
NQ_ARM_SUBSCRIBE(nq_msgs::Ortteach);
NQ_ARM_SUBSCRIBE(nq_msgs::Jointerrclear);
NQ_ARM_SUBSCRIBE(nq_msgs::Setrealtimepush);
NQ_ARM_ADVERTISE(nq_msgs::Setrealtimepush);
