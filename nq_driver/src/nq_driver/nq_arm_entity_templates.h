// The node's subscribe and advertise, for the files that compile them for their
// message types (NQ_ARM_SUBSCRIBE, NQ_ARM_ADVERTISE): each type's rclcpp templates
// take seconds to compile, so the types are spread over files built side by side.
#ifndef NQ_DRIVER_NQ_ARM_ENTITY_TEMPLATES_H
#define NQ_DRIVER_NQ_ARM_ENTITY_TEMPLATES_H

#include <string>
#include <utility>

#include "nq_arm.h"

template <typename MsgT>
typename rclcpp::Subscription<MsgT>::SharedPtr NqArm::subscribe(const std::string& topic, const rclcpp::QoS& qos,
                                                                void (NqArm::*callback)(typename MsgT::SharedPtr),
                                                                const rclcpp::SubscriptionOptions& options) {
    // A lambda of the exact callback type: rclcpp deduces a bind expression's signature through
    // templates that take minutes to compile for each message type.
    auto sub = create_subscription<MsgT>(
        topic, qos, [this, callback](typename MsgT::SharedPtr message) { (this->*callback)(std::move(message)); },
        options);
    subscriptions_.push_back(sub);
    return sub;
}

template <typename MsgT>
typename rclcpp::Publisher<MsgT>::SharedPtr NqArm::advertise(const std::string& topic) {
    return create_publisher<MsgT>(topic, rclcpp::ParametersQoS());
}

#define NQ_ARM_SUBSCRIBE(MsgT)                                             \
    template rclcpp::Subscription<MsgT>::SharedPtr NqArm::subscribe<MsgT>( \
        const std::string&, const rclcpp::QoS&, void (NqArm::*)(MsgT::SharedPtr), const rclcpp::SubscriptionOptions&)
#define NQ_ARM_ADVERTISE(MsgT) template rclcpp::Publisher<MsgT>::SharedPtr NqArm::advertise<MsgT>(const std::string&)

#endif  // NQ_DRIVER_NQ_ARM_ENTITY_TEMPLATES_H
