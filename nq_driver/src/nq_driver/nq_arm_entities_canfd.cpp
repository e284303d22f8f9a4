// The message types of the pass-through (CANFD) moves' topics.
#include "nq_arm_entity_templates.h"

NQ_ARM_SUBSCRIBE(nq_msgs::Jointpos);
NQ_ARM_SUBSCRIBE(nq_msgs::Jointposcustom);
NQ_ARM_SUBSCRIBE(nq_msgs::Cartepos);
NQ_ARM_SUBSCRIBE(nq_msgs::Carteposcustom);
