// The schematic parallel gripper that `nq_urdf --gripper` puts on an arm's flange:
// its URDF text and its names, in one place for nq_urdf and nq_moveit.
//
// <prefix>gripper_base is fixed to <prefix>flange with its z out of the flange, as
// tool0's; the fingers <prefix>gripper_left_finger and <prefix>gripper_right_finger
// slide apart along its y on prismatic joints, the right one mimicking
// <prefix>gripper_finger_joint: 0 closed (the fingers meet at the middle), travel
// open, in metres of one finger. Boxes, visual and collision, not the gripper's shape.
#ifndef NQ_DESCRIPTION_GRIPPER_HPP
#define NQ_DESCRIPTION_GRIPPER_HPP

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace nq_description {

inline constexpr double kGripperDefaultTravel = 0.04;  // m, one finger's
inline constexpr double kGripperMaxTravel = 0.2;
// A finger's limits for a planner: the controller moves the fingers at its own speed and
// force, which these do not change.
inline constexpr double kGripperVelocity = 0.1;  // m/s
inline constexpr double kGripperEffort = 100;    // N

struct GripperNames {
    std::string base, left_finger, right_finger;        // links
    std::string base_joint, finger_joint, right_joint;  // fixed, prismatic, prismatic mimicking finger_joint
};

inline GripperNames gripper_names(const std::string& prefix) {
    return {prefix + "gripper_base",       prefix + "gripper_left_finger",  prefix + "gripper_right_finger",
            prefix + "gripper_base_fixed", prefix + "gripper_finger_joint", prefix + "gripper_right_finger_joint"};
}

// The shortest text that reads back as v; with derived, v rounded to a nanometre first,
// so that a size computed as 0.04 + 0.01 is written 0.05.
inline std::string gripper_number(double v, bool derived = false) {
    if (derived) v = std::round(v * 1e9) / 1e9;
    if (v == 0) v = 0;  // no -0
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The travel a program's --gripper-travel text gives: a number of metres above 0 and at
// most kGripperMaxTravel, the whole text; else nullopt, and `why` the line to refuse it with.
inline std::optional<double> gripper_travel(const std::string& text, std::string& why) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0' && errno == 0 && std::isfinite(v) && v > 0 && v <= kGripperMaxTravel) return v;
    why = "--gripper-travel is one finger's travel in metres, above 0 and at most " +
          gripper_number(kGripperMaxTravel) + ", not '" + text + "'";
    return std::nullopt;
}

namespace gripper_detail {

constexpr double kBaseDepth = 0.05;        // m, along the base's x
constexpr double kBaseHeight = 0.05;       // along z, out of the flange
constexpr double kFingerDepth = 0.02;      // x
constexpr double kFingerThickness = 0.01;  // y
constexpr double kFingerLength = 0.06;     // z

inline std::string box_link(const std::string& name, const std::string& material, double x, double y, double z,
                            double centre_y, double centre_z) {
    const std::string shape = "      <origin xyz=\"0 " + gripper_number(centre_y, true) + " " +
                              gripper_number(centre_z, true) + "\" rpy=\"0 0 0\"/>\n      <geometry><box size=\"" +
                              gripper_number(x, true) + " " + gripper_number(y, true) + " " + gripper_number(z, true) +
                              "\"/></geometry>\n";
    return "  <link name=\"" + name + "\">\n    <visual>\n" + shape + "      <material name=\"" + material +
           "\"/>\n    </visual>\n    <collision>\n" + shape + "    </collision>\n  </link>\n";
}

inline std::string finger_joint(const std::string& name, const std::string& parent, const std::string& child,
                                const char* axis, double travel, const std::string& mimic) {
    std::string t = "  <joint name=\"" + name + "\" type=\"prismatic\">\n    <parent link=\"" + parent +
                    "\"/>\n    <child link=\"" + child + "\"/>\n    <origin xyz=\"0 0 " + gripper_number(kBaseHeight) +
                    "\" rpy=\"0 0 0\"/>\n    <axis xyz=\"" + axis + "\"/>\n    <limit lower=\"0\" upper=\"" +
                    gripper_number(travel) + "\" velocity=\"" + gripper_number(kGripperVelocity) + "\" effort=\"" +
                    gripper_number(kGripperEffort) + "\"/>\n";
    if (!mimic.empty()) t += "    <mimic joint=\"" + mimic + "\" multiplier=\"1\" offset=\"0\"/>\n";
    return t + "  </joint>\n";
}

}  // namespace gripper_detail

// The gripper's links, joints and material, to stand inside <robot> beside an arm
// description whose names carry the same prefix (it names <prefix>flange).
inline std::string gripper_urdf(const std::string& prefix, double travel) {
    using namespace gripper_detail;
    const GripperNames n = gripper_names(prefix);
    const std::string material = prefix + "gripper_schematic";
    // The base spans both fingers at full travel.
    const double width = 2 * (travel + kFingerThickness);
    // No "--" in an XML comment: the option is not named there. Blue, so that the gripper
    // stands apart from the arm's grey and from RViz's dark grey background.
    return "  <!-- A schematic parallel gripper, nq_urdf's: boxes with collision shapes, not the gripper's shape; "
           "one finger's travel " +
           gripper_number(travel) + " m. -->\n  <material name=\"" + material +
           "\"><color rgba=\"0.2 0.45 0.8 1\"/></material>\n  <joint name=\"" + n.base_joint +
           "\" type=\"fixed\">\n    <parent link=\"" + prefix + "flange\"/>\n    <child link=\"" + n.base +
           "\"/>\n    <origin xyz=\"0 0 0\" rpy=\"1.5707963267948966 0 1.5707963267948966\"/>\n  </joint>\n" +
           box_link(n.base, material, kBaseDepth, width, kBaseHeight, 0, kBaseHeight / 2) +
           finger_joint(n.finger_joint, n.base, n.left_finger, "0 1 0", travel, "") +
           box_link(n.left_finger, material, kFingerDepth, kFingerThickness, kFingerLength, kFingerThickness / 2,
                    kFingerLength / 2) +
           finger_joint(n.right_joint, n.base, n.right_finger, "0 -1 0", travel, n.finger_joint) +
           box_link(n.right_finger, material, kFingerDepth, kFingerThickness, kFingerLength, -kFingerThickness / 2,
                    kFingerLength / 2);
}

// The gripper joint's entry of the <ros2_control> block: position commanded within
// 0..travel; position, velocity, effort (N), age and status reported.
inline std::string gripper_ros2_control(const std::string& prefix, double travel) {
    return "    <joint name=\"" + gripper_names(prefix).finger_joint +
           "\">\n"
           "      <command_interface name=\"position\">\n"
           "        <param name=\"min\">0</param>\n"
           "        <param name=\"max\">" +
           gripper_number(travel) +
           "</param>\n"
           "      </command_interface>\n"
           "      <state_interface name=\"position\"/>\n"
           "      <state_interface name=\"velocity\"/>\n"
           "      <state_interface name=\"effort\"/>\n"
           "      <state_interface name=\"age\"/>\n"
           "      <state_interface name=\"status\"/>\n"
           "    </joint>\n";
}

// An arm description (as Algo_Robot_Description writes it, for the same prefix) with the
// gripper: its links and joints before the <ros2_control> block or, without one, before
// </robot>; its joint's entry last in the block. Everything before them stays as it was.
// nullopt when the text has no </robot>.
inline std::optional<std::string> with_gripper(std::string urdf, const std::string& prefix, double travel) {
    const std::string::size_type robot_end = urdf.rfind("</robot>");
    if (robot_end == std::string::npos) return std::nullopt;
    const std::string::size_type block_end = urdf.rfind("  </ros2_control>", robot_end);
    if (block_end != std::string::npos) urdf.insert(block_end, gripper_ros2_control(prefix, travel));
    const std::string::size_type block = urdf.find("  <ros2_control ");
    urdf.insert(block != std::string::npos ? block : urdf.rfind("</robot>"), gripper_urdf(prefix, travel));
    return urdf;
}

}  // namespace nq_description

#endif  // NQ_DESCRIPTION_GRIPPER_HPP
