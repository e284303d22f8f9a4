// Cylinders around the links' segments, placed from the description's own joint
// origins, and the pairs of them that touch.
#include "schematic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

namespace nq_moveit {
namespace {

using Vec = std::array<double, 3>;

// Turns an arm's URDF into rough collision geometry and works out which link pairs are bound to
// touch. segment_ends reads the joint origins and gives each arm link its segments; schematic_urdf
// writes a cylinder into the URDF text for each one, while touching_links places the same segments
// in space at a posture and measures the gaps between them. Tf carries a rotation and an origin
// for that placing. adjacent_links and gripper_links need no posture, since they follow from the
// joint tree alone. Nothing is kept between calls, so the radius given to schematic_urdf and
// touching_links has to match for the pairs to fit the cylinders.
struct Tf {
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec p{0, 0, 0};

    Vec apply(const Vec& v) const {
        Vec out;
        for (int i = 0; i < 3; ++i) out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] + p[i];
        return out;
    }
    // Chains frames from parent to child: the product applies b first and this frame second, so
    // swapping the factors gives another pose.
    Tf operator*(const Tf& b) const {
        Tf f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) f.r[i][j] = r[i][0] * b.r[0][j] + r[i][1] * b.r[1][j] + r[i][2] * b.r[2][j];
        f.p = apply(b.p);
        return f;
    }
};

// The usual quaternion-to-matrix formula, which gives a pure rotation only for a unit quaternion;
// nothing is normalised here.
Tf from_pose(const urdf::Pose& pose) {
    Tf f;
    const double x = pose.rotation.x, y = pose.rotation.y, z = pose.rotation.z, w = pose.rotation.w;
    f.r[0][0] = 1 - 2 * (y * y + z * z);
    f.r[0][1] = 2 * (x * y - z * w);
    f.r[0][2] = 2 * (x * z + y * w);
    f.r[1][0] = 2 * (x * y + z * w);
    f.r[1][1] = 1 - 2 * (x * x + z * z);
    f.r[1][2] = 2 * (y * z - x * w);
    f.r[2][0] = 2 * (x * z - y * w);
    f.r[2][1] = 2 * (y * z + x * w);
    f.r[2][2] = 1 - 2 * (x * x + y * y);
    f.p = {pose.position.x, pose.position.y, pose.position.z};
    return f;
}

// A turn of q about the unit axis (Rodrigues).
Tf turn(const urdf::Vector3& axis, double q) {
    Tf f;
    const double a[3] = {axis.x, axis.y, axis.z}, c = std::cos(q), s = std::sin(q);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) f.r[i][j] = (i == j ? c : 0) + (1 - c) * a[i] * a[j];
    // These terms add the sine part, which gives the turn its direction. For the z axis and q = 90
    // degrees, r[0][1] becomes -1 and r[1][0] becomes 1, so x turns onto y.
    f.r[0][1] -= s * a[2];
    f.r[0][2] += s * a[1];
    f.r[1][0] += s * a[2];
    f.r[1][2] -= s * a[0];
    f.r[2][0] -= s * a[1];
    f.r[2][1] += s * a[0];
    return f;
}

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec at(const Vec& a, const Vec& d, double t) { return {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}; }

// Shortest distance between segments p0-p1 and q0-q1 (closest points, clamped to both).
double segment_distance(const Vec& p0, const Vec& p1, const Vec& q0, const Vec& q1) {
    const Vec d1 = sub(p1, p0), d2 = sub(q1, q0), r = sub(p0, q0);
    const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r), c = dot(d1, r), b = dot(d1, d2);
    const double denom = a * e - b * b;
    // Closest point on the first line, clamped to its segment. A denom near zero means parallel
    // segments or one without length; any s serves as a start then, and 0 avoids the division.
    double s = denom > 1e-15 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
    double t = e > 1e-15 ? (b * s + f) / e : 0.0;
    // Clamping t moves the point on the second segment, so s has to be solved again for it. For
    // (0,0,0)-(1,0,0) and (2,1,0)-(2,2,0), s is 2 clamped to 1 and t is -1 clamped to 0; s stays 1
    // and the distance is the square root of 2.
    if (t < 0 || t > 1) {
        t = std::clamp(t, 0.0, 1.0);
        s = a > 1e-15 ? std::clamp((b * t - c) / a, 0.0, 1.0) : 0.0;
    }
    const Vec d = sub(at(p0, d1, s), at(q0, d2, t));
    return std::sqrt(dot(d, d));
}

constexpr double kNoLength = 1e-9;  // m: a joint at its link's origin gives no segment

bool gripper_link(const Arm& arm, const std::string& link) {
    if (!arm.gripper) return false;
    const nq_description::GripperNames& g = arm.gripper->names;
    return link == g.base || link == g.left_finger || link == g.right_finger;
}

// Each arm link's segments, in the link's own frame: from its origin to each child joint.
// The gripper's links have boxes of their own.
std::map<std::string, std::vector<Vec>> segment_ends(const Arm& arm) {
    std::map<std::string, std::vector<Vec>> ends;
    for (const auto& [name, joint] : arm.description->joints_) {
        const urdf::Vector3& p = joint->parent_to_joint_origin_transform.position;
        // The length test also keeps cylinder from dividing by zero. The gripper test looks at the
        // parent link, so a joint from an arm link to the gripper's base still gives the arm link
        // a segment.
        if (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) > kNoLength && !gripper_link(arm, joint->parent_link_name))
            ends[joint->parent_link_name].push_back({p.x, p.y, p.z});
    }
    return ends;
}

// Shortest text that reads back as the same double, with a point as decimal mark whatever the
// locale. Values below 1e-12 are written as 0, which drops rounding dust and a negative zero.
std::string number(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, std::fabs(v) < 1e-12 ? 0.0 : v).ptr);
}

// A cylinder from the link's origin to `to`: centred halfway, its z axis along it.
std::string cylinder(const Vec& to, double radius) {
    const double length = std::sqrt(dot(to, to));
    const Vec z{to[0] / length, to[1] / length, to[2] / length};
    // URDF's rpy of the rotation whose third column is z: yaw about z, then pitch, no roll needed.
    const double pitch = std::acos(std::clamp(z[2], -1.0, 1.0));
    // For a segment 0.3 m along x, pitch is 90 degrees and yaw 0, with the centre at x = 0.15.
    // Along z itself both arguments are zero and atan2 still gives a valid yaw, which a cylinder
    // doesn't show.
    const double yaw = std::atan2(z[1], z[0]);
    return std::string("    <collision name=\"") + kSchematicName + "\">\n      <origin xyz=\"" + number(to[0] / 2) +
           " " + number(to[1] / 2) + " " + number(to[2] / 2) + "\" rpy=\"0 " + number(pitch) + " " + number(yaw) +
           "\"/>\n      <geometry><cylinder radius=\"" + number(radius) + "\" length=\"" + number(length) +
           "\"/></geometry>\n    </collision>\n";
}

}  // namespace

std::optional<std::string> schematic_urdf(const Arm& arm, double radius) {
    std::string text = arm.urdf;
    for (const auto& [link, ends] : segment_ends(arm)) {
        // The match is on the exact text, so a link written self-closing or with further
        // attributes isn't found and the whole call gives nullopt rather than a description with a
        // link left bare.
        const std::string open = "<link name=\"" + link + "\">";
        const size_t start = text.find(open);
        const size_t close = start == std::string::npos ? start : text.find("</link>", start);
        if (close == std::string::npos) return std::nullopt;
        std::string shapes;
        for (const Vec& to : ends) shapes += cylinder(to, radius);
        // Goes in at the start of the line that holds the closing tag, so the new elements stand
        // on lines of their own inside the link.
        text.insert(text.rfind('\n', close) + 1, shapes);
    }
    const std::string note = "<!-- Collision: schematic cylinders of radius " + number(radius) +
                             " m around each link's segment, named " + kSchematicName +
                             ": an approximation, not the arm's shape. -->\n";
    const size_t robot = text.find("<robot ");
    if (robot == std::string::npos) return std::nullopt;
    // Placed right before the root element, not at the top of the text, because an XML declaration
    // must stay first.
    text.insert(robot, note);
    return text;
}

std::vector<LinkPair> adjacent_links(const Arm& arm) {
    std::vector<LinkPair> pairs;
    for (const auto& [name, joint] : arm.description->joints_)
        pairs.push_back({joint->parent_link_name, joint->child_link_name, "Adjacent"});
    return pairs;
}

std::vector<LinkPair> gripper_links(const Arm& arm) {
    std::vector<LinkPair> pairs;
    if (!arm.gripper) return pairs;
    const nq_description::GripperNames& g = arm.gripper->names;
    // The flange, the link it is fixed to, and, while the flange stands at a link's origin,
    // the link before: its segment ends at the flange, where the gripper's base starts.
    std::vector<std::string> at_flange{arm.prefix + "flange"};
    // Climbs from the flange towards the root and stops after the first joint with an offset. If
    // the flange sits at link6's origin and link6's joint is 0.1 m out on link5, the list is
    // flange, link6, link5. An unknown flange name ends the loop at once.
    for (urdf::LinkConstSharedPtr link = arm.description->getLink(at_flange.front()); link && link->parent_joint;
         link = arm.description->getLink(link->parent_joint->parent_link_name)) {
        at_flange.push_back(link->parent_joint->parent_link_name);
        const urdf::Vector3& p = link->parent_joint->parent_to_joint_origin_transform.position;
        if (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) > kNoLength) break;
    }
    const std::vector<LinkPair> adjacent = adjacent_links(arm);
    const auto joined = [&](const std::string& a, const std::string& b) {
        return std::any_of(adjacent.begin(), adjacent.end(), [&](const LinkPair& p) {
            return (p.first == a && p.second == b) || (p.first == b && p.second == a);
        });
    };
    for (const std::string& link : {g.base, g.left_finger, g.right_finger})
        for (const std::string& arm_link : at_flange)
            if (!joined(arm_link, link)) pairs.push_back({arm_link, link, "Adjacent"});
    pairs.push_back({g.left_finger, g.right_finger, "Default"});
    return pairs;
}

std::vector<LinkPair> touching_links(const Arm& arm, const std::vector<double>& posture, double radius) {
    // Every link's frame in base_link's at the posture; joints off the chain stand at zero.
    std::map<std::string, Tf> frame;
    std::vector<urdf::LinkConstSharedPtr> open{arm.description->getRoot()};
    frame[open.front()->name] = Tf{};
    // A link is pushed only after its frame is stored, so the parent's frame is there when its
    // children are placed, whatever order the stack gives.
    while (!open.empty()) {
        const urdf::LinkConstSharedPtr link = open.back();
        open.pop_back();
        for (const urdf::JointSharedPtr& j : link->child_joints) {
            const auto in_chain = std::find(arm.chain.begin(), arm.chain.end(), j->name);
            const size_t k = static_cast<size_t>(in_chain - arm.chain.begin());
            // posture is indexed by the joint's place in the chain, not by its place in the tree;
            // a chain joint beyond the end of posture stands at zero.
            const double q = in_chain != arm.chain.end() && k < posture.size() ? posture[k] : 0.0;
            Tf child = frame[link->name] * from_pose(j->parent_to_joint_origin_transform);
            // The turn comes after the origin transform, because a URDF joint axis is given in the
            // joint's own frame.
            if (j->type != urdf::Joint::FIXED) child = child * turn(j->axis, q);
            frame[j->child_link_name] = child;
            open.push_back(arm.description->getLink(j->child_link_name));
        }
    }
    struct Segment {
        std::string link;
        Vec from, to;
    };
    std::vector<Segment> segments;
    for (const auto& [link, ends] : segment_ends(arm))
        for (const Vec& to : ends) segments.push_back({link, frame[link].p, frame[link].apply(to)});

    std::vector<LinkPair> adjacent = adjacent_links(arm), touching;
    // Looking through touching as well keeps a pair from being listed twice when a link has
    // several segments, in either order of the names.
    const auto listed = [&](const std::string& a, const std::string& b) {
        const auto same = [&](const LinkPair& p) {
            return (p.first == a && p.second == b) || (p.first == b && p.second == a);
        };
        return std::any_of(adjacent.begin(), adjacent.end(), same) ||
               std::any_of(touching.begin(), touching.end(), same);
    };
    for (size_t i = 0; i < segments.size(); ++i) {
        for (size_t j = i + 1; j < segments.size(); ++j) {
            const Segment &a = segments[i], &b = segments[j];
            if (a.link == b.link || listed(a.link, b.link)) continue;
            // Both cylinders have the same radius, so they meet when their axes are closer than
            // two radii: below 0.1 m for a radius of 0.05. Measuring to the segments' ends treats
            // the ends as rounded.
            if (segment_distance(a.from, a.to, b.from, b.to) < 2 * radius)
                touching.push_back({a.link, b.link, "Default"});
        }
    }
    return touching;
}

}  // namespace nq_moveit
