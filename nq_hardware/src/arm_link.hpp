// The hardware component's connection to the controller: started with the push on, and ended
// with a stop, the push as it found it and the connection closed.
#ifndef NQ_HARDWARE_ARM_LINK_HPP
#define NQ_HARDWARE_ARM_LINK_HPP

#include <functional>
#include <string>

#include "hardware_parameters.hpp"

namespace nq_hardware {

class ArmLink {
public:
    ArmLink() = default;
    ArmLink(const ArmLink&) = delete;
    ArmLink& operator=(const ArmLink&) = delete;
    ~ArmLink() { close(); }

    // Connects to the arm of joint_count joints and leaves its push on toward this computer at
    // the parameters' port and cycle, carrying the hand's and the lift's state where the
    // parameters ask. "" on success, else the one line that says why not.
    std::string open(const ArmParameters& arm, int joint_count);
    // Sends the arm a stop, switches the push off when open() switched it on (and the hand's and
    // the lift's state back off where open() switched them on), calls before_release
    // (if any) and closes. "" when all went well, else the line of what failed (the connection is
    // closed all the same).
    std::string close(const std::function<void()>& before_release = {});

    bool is_open() const { return sock_ >= 0; }
    int socket() const { return sock_; }
    // Whether the push carries the joints' speeds.
    bool pushes_speed() const { return pushes_speed_; }

private:
    std::string start(const ArmParameters& arm);

    int sock_ = -1;
    bool push_switched_on_ = false;
    bool hand_switched_on_ = false;
    bool lift_switched_on_ = false;
    bool pushes_speed_ = false;
};

}  // namespace nq_hardware

#endif  // NQ_HARDWARE_ARM_LINK_HPP
