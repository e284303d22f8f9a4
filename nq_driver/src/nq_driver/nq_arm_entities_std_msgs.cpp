// The std_msgs types of the node's topics.
#include "nq_arm_entity_templates.h"

NQ_ARM_SUBSCRIBE(std_msgs::msg::Empty);
NQ_ARM_SUBSCRIBE(std_msgs::msg::Bool);
NQ_ARM_SUBSCRIBE(std_msgs::msg::String);
NQ_ARM_SUBSCRIBE(std_msgs::msg::Int32MultiArray);
NQ_ARM_SUBSCRIBE(std_msgs::msg::Float64MultiArray);
NQ_ARM_ADVERTISE(std_msgs::msg::Bool);
NQ_ARM_ADVERTISE(std_msgs::msg::String);
