// The message types of the moves' topics.
#include "nq_arm_entity_templates.h"

NQ_ARM_SUBSCRIBE(nq_msgs::Movel);
NQ_ARM_SUBSCRIBE(nq_msgs::Movec);
NQ_ARM_SUBSCRIBE(nq_msgs::Movejp);
