// The message types of the node's answers to queries.
#include "nq_arm_entity_templates.h"

NQ_ARM_ADVERTISE(nq_msgs::Armsoftversion);
NQ_ARM_ADVERTISE(nq_msgs::Getallframe);
NQ_ARM_ADVERTISE(nq_msgs::Armoriginalstate);
NQ_ARM_ADVERTISE(nq_msgs::Armstate);
