// Writes the URDF: links and joints from the geometry, a schematic shape along
// each link, and the ros2_control block a hardware interface reads.
#include "kinematics/description/urdf_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

namespace nq::description {
namespace {

constexpr double kSegmentRadius = 0.02;  // m, a link's body
constexpr double kMotorRadius = 0.03;    // m, a joint's housing along its axis
constexpr double kMotorLength = 0.07;

class Writer {
public:
    // out: room for the whole text, or null to count its bytes and keep none of them.
    Writer(std::string_view prefix, char* out) : prefix_(prefix), out_(out) {}

    Writer& operator<<(std::string_view s) {
        if (out_ && !s.empty()) std::memcpy(out_ + size_, s.data(), s.size());
        size_ += s.size();
        return *this;
    }
    // Shortest text that reads back as the value; a value that is exactly a float
    // (a table length) as that float, so 0.2405 stays 0.2405.
    Writer& operator<<(double v) {
        if (std::fabs(v) < 1e-12) v = 0;  // no -0 and no rounding dust of exact zeros
        char buf[32];
        const float f = static_cast<float>(v);
        const auto r = static_cast<double>(f) == v ? std::to_chars(buf, buf + sizeof buf, f)
                                                   : std::to_chars(buf, buf + sizeof buf, v);
        return *this << std::string_view(buf, static_cast<size_t>(r.ptr - buf));
    }
    // Text inside an attribute or element, escaped.
    Writer& escaped(std::string_view s) {
        for (const char& c : s) {
            switch (c) {
                case '&': *this << "&amp;"; break;
                case '<': *this << "&lt;"; break;
                case '>': *this << "&gt;"; break;
                case '"': *this << "&quot;"; break;
                case '\'': *this << "&apos;"; break;
                default: *this << std::string_view(&c, 1);
            }
        }
        return *this;
    }
    // The prefix holds nothing to escape, and is written whole: a long one costs no scan per name.
    Writer& name(std::string_view base) { return (*this << prefix_).escaped(base); }
    Writer& link_name(int link) {
        if (link == 0) return name("base_link");
        return name("link").number(link);
    }
    Writer& number(int n) {  // a joint or link number, 1..8
        const char digit = static_cast<char>('0' + n);
        return *this << std::string_view(&digit, 1);
    }
    Writer& origin(const Frame& f) {
        double rpy[3];
        rpy_of(f, rpy);
        return *this << "<origin xyz=\"" << f.p[0] << " " << f.p[1] << " " << f.p[2] << "\" rpy=\"" << rpy[0] << " "
                     << rpy[1] << " " << rpy[2] << "\"/>";
    }

    size_t size() const { return size_; }

private:
    std::string_view prefix_;
    char* out_;
    size_t size_ = 0;
};

void cylinder(Writer& w, const Frame& at, double radius, double length) {
    w << "    <visual>\n      ";
    w.origin(at) << "\n      <geometry><cylinder radius=\"" << radius << "\" length=\"" << length
                 << "\"/></geometry>\n      <material name=\"";
    w.name("schematic") << "\"/>\n    </visual>\n";
}

// A rod from the link's origin to a point of it (a joint or the flange).
void segment(Writer& w, const double (&to)[3]) {
    const double length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
    if (length > 1e-9) cylinder(w, along(to), kSegmentRadius, length);
}

void link(Writer& w, const ArmGeometry& arm, int k) {
    w << "  <link name=\"";
    w.link_name(k) << "\">\n";
    if (k > 0 && arm.inertial[k - 1].mass > 0) {
        const LinkInertial& in = arm.inertial[k - 1];
        w << "    <inertial>\n      ";
        w.origin(in.frame) << "\n      <mass value=\"" << in.mass << "\"/>\n      <inertia ixx=\"" << in.ixx
                           << "\" ixy=\"" << in.ixy << "\" ixz=\"" << in.ixz << "\" iyy=\"" << in.iyy << "\" iyz=\""
                           << in.iyz << "\" izz=\"" << in.izz << "\"/>\n    </inertial>\n";
    }
    if (k > 0) cylinder(w, Frame{}, kMotorRadius, kMotorLength);
    if (k < arm.joints) segment(w, arm.joint[k].origin.p);
    if (k == arm.flange_link) segment(w, arm.flange.p);
    w << "  </link>\n";
}

void fixed_joint(Writer& w, std::string_view joint, std::string_view parent_suffix, int parent_link,
                 std::string_view child, const Frame& origin) {
    w << "  <joint name=\"";
    w.name(joint) << "\" type=\"fixed\">\n    <parent link=\"";
    if (parent_suffix.empty())
        w.link_name(parent_link);
    else
        w.name(parent_suffix);
    w << "\"/>\n    <child link=\"";
    w.name(child) << "\"/>\n    ";
    w.origin(origin) << "\n  </joint>\n";
}

// One interface of the block, or a numbered run of them (name1..name<count>), with
// its range as <param name="min"/"max"> where the value has one.
struct Interface {
    std::string_view name;
    int count = 0;  // 0: the name as it is
    bool ranged = false;
    double min = 0, max = 0;
};

// What the hardware interface reports of each joint beside its position and speed:
// current (A), temperature (degC), voltage (V), enabled (1/0), error_code (0: none).
constexpr Interface kJointStates[] = {{"current"}, {"temperature"}, {"voltage"}, {"enabled"}, {"error_code"}};

// The force-torque sensor at the flange: N and N m.
constexpr Interface kForceTorque[] = {{"force.x"}, {"force.y"}, {"force.z"}, {"torque.x"}, {"torque.y"}, {"torque.z"}};

// The controller's I/O: digital outputs 0/1, analog outputs 0..10 V, analog inputs in V. The
// hardware interface polls the I/O: age is the seconds since its last successful poll (-1
// before the first), status the library's status of the last poll.
constexpr Interface kControllerCommands[] = {{"digital_output_", 4, true, 0, 1}, {"analog_output_", 3, true, 0, 10}};
constexpr Interface kControllerStates[] = {
    {"digital_input_", 4}, {"analog_input_", 4}, {"digital_output_", 4}, {"analog_output_", 3}, {"age"}, {"status"}};

// The tool flange's two channels: level and mode (0 input, 1 output) of each; polled too.
constexpr Interface kToolCommands[] = {{"digital_output_", 2, true, 0, 1}};
constexpr Interface kToolStates[] = {{"io_", 2}, {"mode_", 2}, {"age"}, {"status"}};

// clear_errors: 1 clears the system and joint errors and enables the joints again; the
// hardware interface sets it back to 0. status: the arm's ARM_CURRENT_STATUS; error_count
// system error codes held, the first four of them (0: none); stopped: 1 while the arm
// reports an error or stop.
constexpr Interface kArmCommands[] = {{"clear_errors", 0, true, 0, 1}};
constexpr Interface kArmStates[] = {{"status"}, {"error_count"}, {"error_", 4}, {"stopped"}};

// The arm's own commands as requests (one at a time): a new id asks for the request of that kind
// with its values; answered is the id of the last one done and result its status (0 done).
// tool_frame_1..2 carry the name of the tool frame in use, six characters each.
constexpr Interface kRequestCommands[] = {{"id"}, {"kind"}, {"value_", 4}};
constexpr Interface kRequestStates[] = {{"answered"}, {"result"}, {"tool_frame_", 2}};

struct Component {
    std::string_view tag, name;
    std::span<const Interface> commands, states;
    std::string_view frame;  // the link named by its frame_id parameter; empty: none
};

const Component kComponents[] = {
    {"sensor", "ft_sensor", {}, kForceTorque, "tool0"},
    {"gpio", "controller_io", kControllerCommands, kControllerStates, {}},
    {"gpio", "tool_io", kToolCommands, kToolStates, {}},
    {"gpio", "arm_status", kArmCommands, kArmStates, {}},
    {"gpio", "arm_request", kRequestCommands, kRequestStates, {}},
};

void interfaces(Writer& w, std::string_view kind, std::span<const Interface> list) {
    for (const Interface& i : list) {
        for (int k = 1; k <= std::max(i.count, 1); ++k) {
            w << "      <" << kind << " name=\"" << i.name;
            if (i.count > 0) w.number(k);
            if (!i.ranged) {
                w << "\"/>\n";
                continue;
            }
            w << "\">\n        <param name=\"min\">" << i.min << "</param>\n        <param name=\"max\">" << i.max
              << "</param>\n      </" << kind << ">\n";
        }
    }
}

void ros2_control(Writer& w, const ArmGeometry& arm, const std::vector<HardwareParam>& params) {
    w << "  <ros2_control name=\"";
    w.name("nq_system") << "\" type=\"system\">\n    <hardware>\n      <plugin>nq_hardware/NqSystem</plugin>\n";
    for (const HardwareParam& p : params) {
        w << "      <param name=\"";
        w.escaped(p.name) << "\">";
        w.escaped(p.value) << "</param>\n";
    }
    w << "    </hardware>\n";
    for (int i = 0; i < arm.joints; ++i) {
        w << "    <joint name=\"";
        w.name("joint").number(i + 1) << "\">\n      <command_interface name=\"position\">\n"
                                      << "        <param name=\"min\">" << arm.joint[i].lower << "</param>\n"
                                      << "        <param name=\"max\">" << arm.joint[i].upper << "</param>\n"
                                      << "      </command_interface>\n"
                                      << "      <state_interface name=\"position\"/>\n"
                                      // The joint's speed limit, which the hardware interface holds
                                      // every set-point to.
                                      << "      <state_interface name=\"velocity\">\n"
                                      << "        <param name=\"min\">" << -arm.joint[i].velocity << "</param>\n"
                                      << "        <param name=\"max\">" << arm.joint[i].velocity << "</param>\n"
                                      << "      </state_interface>\n";
        interfaces(w, "state_interface", kJointStates);
        w << "    </joint>\n";
    }
    for (const Component& c : kComponents) {
        w << "    <" << c.tag << " name=\"";
        w.name(c.name) << "\">\n";
        interfaces(w, "command_interface", c.commands);
        interfaces(w, "state_interface", c.states);
        if (!c.frame.empty()) {
            w << "      <param name=\"frame_id\">";
            w.name(c.frame) << "</param>\n";
        }
        w << "    </" << c.tag << ">\n";
    }
    w << "  </ros2_control>\n";
}

// tool0 in the flange frame: its z is the flange's x (out of the flange), its x
// the flange's y; columns are tool0's axes.
constexpr Frame kTool0InFlange{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}};

Frame inverse_rotation(const Frame& f) {
    Frame t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.r[i][j] = f.r[j][i];
    return t;
}

void frame_link(Writer& w, std::string_view joint, std::string_view parent_suffix, int parent_link,
                std::string_view child, const Frame& origin) {
    fixed_joint(w, joint, parent_suffix, parent_link, child, origin);
    w << "  <link name=\"";
    w.name(child) << "\"/>\n";
}

void write(Writer& w, const ArmGeometry& arm, std::string_view name, const std::vector<HardwareParam>* hardware) {
    w << "<?xml version=\"1.0\"?>\n<!-- Written by libNQ_Service from its model tables; its forward kinematics is the "
         "library's. Shapes are schematic; no collision shapes. -->\n<robot name=\"";
    w.escaped(name) << "\">\n  <material name=\"";
    w.name("schematic") << "\"><color rgba=\"0.7 0.7 0.72 1\"/></material>\n";
    link(w, arm, 0);
    // base: the controller's own base coordinates, where its poses are given.
    frame_link(w, "base_fixed", "", 0, "base", Frame{});
    for (int i = 0; i < arm.joints; ++i) {
        const JointGeometry& j = arm.joint[i];
        // effort: the tables hold no joint torque and URDF requires the attribute.
        // ros2_control's URDF limits reader takes 0 as a limit of zero, not as none.
        w << "  <joint name=\"";
        w.name("joint").number(i + 1) << "\" type=\"revolute\">\n    <parent link=\"";
        w.link_name(i) << "\"/>\n    <child link=\"";
        w.link_name(i + 1) << "\"/>\n    ";
        w.origin(j.origin) << "\n    <axis xyz=\"0 0 1\"/>\n    <limit lower=\"" << j.lower << "\" upper=\"" << j.upper
                           << "\" velocity=\"" << j.velocity << "\" effort=\"0\"/>\n  </joint>\n";
        link(w, arm, i + 1);
    }
    // tool0 is the library's flange pose (z out of the flange); flange has x out.
    frame_link(w, "flange_fixed", "", arm.flange_link, "flange", arm.flange * inverse_rotation(kTool0InFlange));
    frame_link(w, "tool0_fixed", "flange", 0, "tool0", kTool0InFlange);
    if (hardware) ros2_control(w, arm, *hardware);
    w << "</robot>\n";
}

}  // namespace

size_t urdf_length(const ArmGeometry& arm, std::string_view name, std::string_view prefix,
                   const std::vector<HardwareParam>* hardware) {
    Writer w(prefix, nullptr);
    write(w, arm, name, hardware);
    return w.size();
}

void urdf_write(const ArmGeometry& arm, std::string_view name, std::string_view prefix,
                const std::vector<HardwareParam>* hardware, char* out) {
    Writer w(prefix, out);
    write(w, arm, name, hardware);
}

}  // namespace nq::description
