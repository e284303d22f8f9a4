// The URDF against the library: parsed with urdfdom, its chain built with KDL
// from urdfdom's joints gives Algo_Forward_Kinematics' flange at tool0; its
// frames are where ROS-Industrial tools look for them; every inertia it carries
// is a physical body and the table's row; its limits are the model's.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <Eigen/Eigenvalues>

#include <urdf_parser/urdf_parser.h>
#include <cmath>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#include <kdl/rigidbodyinertia.hpp>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nq_description.h"
#include "nq_kinematics.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct PairCase {
    int type, sensor;
};

std::vector<PairCase> described_pairs() {
    std::vector<PairCase> out;
    for (int t = 0; t < 16; ++t)
        for (int s = 0; s < 4; ++s)
            if (Algo_Robot_Description_Name(t, s)) out.push_back({t, s});
    return out;
}

std::string description(int type, int sensor, const char* prefix = "", const char* params = nullptr) {
    int length = 0;
    std::vector<char> text(1 << 17);
    const int status =
        Algo_Robot_Description(type, sensor, prefix, params, text.data(), static_cast<int>(text.size()), &length);
    EXPECT_EQ(status, 0);
    return std::string(text.data(), static_cast<size_t>(length));
}

urdf::ModelInterfaceSharedPtr parsed(const std::string& text) {
    urdf::ModelInterfaceSharedPtr model = urdf::parseURDF(text);
    EXPECT_TRUE(model) << "urdfdom refuses:\n" << text;
    return model;
}

KDL::Frame frame_of(const urdf::Pose& p) {
    return KDL::Frame(KDL::Rotation::Quaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w),
                      KDL::Vector(p.position.x, p.position.y, p.position.z));
}

// The chain from base_link to tip as a ROS 2 tool builds it from urdfdom's
// joints: a revolute joint turns about its axis at its origin, then the origin
// places the child. `names` receives the moving joints' names, base first.
KDL::Chain chain_to(const urdf::ModelInterface& model, const std::string& tip, std::vector<std::string>& names) {
    std::vector<urdf::JointConstSharedPtr> joints;
    for (urdf::LinkConstSharedPtr link = model.getLink(tip); link && link->parent_joint;
         link = model.getLink(link->parent_joint->parent_link_name))
        joints.insert(joints.begin(), link->parent_joint);
    KDL::Chain chain;
    for (const auto& j : joints) {
        const KDL::Frame origin = frame_of(j->parent_to_joint_origin_transform);
        if (j->type == urdf::Joint::FIXED) {
            chain.addSegment(KDL::Segment(j->child_link_name, KDL::Joint(KDL::Joint::None), origin));
            continue;
        }
        EXPECT_EQ(j->type, urdf::Joint::REVOLUTE) << j->name;
        const KDL::Vector axis(j->axis.x, j->axis.y, j->axis.z);
        chain.addSegment(KDL::Segment(j->child_link_name,
                                      KDL::Joint(j->name, origin.p, origin.M * axis, KDL::Joint::RotAxis), origin));
        names.push_back(j->name);
    }
    EXPECT_EQ(joints.empty() ? "" : joints.front()->parent_link_name, "base_link");
    return chain;
}

class DescriptionOfEveryPair : public ::testing::TestWithParam<PairCase> {};

std::string pair_name(const ::testing::TestParamInfo<PairCase>& info) {
    return Algo_Robot_Description_Name(info.param.type, info.param.sensor);
}

// At 1000 random joint sets within the URDF's limits, the KDL chain's tool0 is
// the library's flange: position within 1e-5 m, orientation within 1e-5 rad.
TEST_P(DescriptionOfEveryPair, ChainFromUrdfdomGivesTheLibrarysFlangeAtTool0) {
    const PairCase p = GetParam();
    ASSERT_EQ(Algo_Init_Sys_Data(p.type, p.sensor), 0);
    const int dof = libalgo_get_rbt_dof();
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);
    std::vector<std::string> names;
    const KDL::Chain chain = chain_to(*model, "tool0", names);

    std::mt19937 random(1234u + static_cast<unsigned>(p.type * 8 + p.sensor));
    KDL::ChainFkSolverPos_recursive fk(chain);
    KDL::JntArray q(chain.getNrOfJoints());
    double worst_position = 0, worst_angle = 0;
    for (int sample = 0; sample < 1000; ++sample) {
        float deg[8] = {};
        std::map<std::string, double> rad;
        for (int i = 0; i < dof; ++i) {
            const std::string name = "joint" + std::to_string(i + 1);
            const auto joint = model->getJoint(name);
            ASSERT_TRUE(joint && joint->limits) << name;
            std::uniform_real_distribution<double> within(joint->limits->lower, joint->limits->upper);
            rad[name] = within(random);
            deg[i] = static_cast<float>(rad[name] * 180.0 / kPi);
        }
        for (size_t k = 0; k < names.size(); ++k) q(static_cast<unsigned>(k)) = rad.at(names[k]);
        KDL::Frame urdf_flange;
        ASSERT_GE(fk.JntToCart(q, urdf_flange), 0);
        const Pose lib = Algo_Forward_Kinematics(deg);
        const KDL::Frame lib_flange(
            KDL::Rotation::Quaternion(lib.quaternion.x, lib.quaternion.y, lib.quaternion.z, lib.quaternion.w),
            KDL::Vector(lib.position[0], lib.position[1], lib.position[2]));
        worst_position = std::max(worst_position, (urdf_flange.p - lib_flange.p).Norm());
        KDL::Vector axis;
        worst_angle = std::max(worst_angle, (lib_flange.M.Inverse() * urdf_flange.M).GetRotAngle(axis));
    }
    EXPECT_LT(worst_position, 1e-5);
    EXPECT_LT(worst_angle, 1e-5);
}

// Joint limits and speeds are the library's, in radians and rad/s.
TEST_P(DescriptionOfEveryPair, LimitsAreTheModels) {
    const PairCase p = GetParam();
    ASSERT_EQ(Algo_Init_Sys_Data(p.type, p.sensor), 0);
    const int dof = libalgo_get_rbt_dof();
    float upper[8], lower[8], rpm[8];
    Algo_Get_Joint_Max_Limit(upper);
    Algo_Get_Joint_Min_Limit(lower);
    Algo_Get_Joint_Max_Speed(rpm);
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);
    for (int i = 0; i < dof; ++i) {
        const std::string n = std::to_string(i + 1);
        const auto joint = model->getJoint("joint" + n);
        ASSERT_TRUE(joint && joint->limits);
        EXPECT_NEAR(joint->limits->lower, lower[i] * kPi / 180, 1e-6) << n;
        EXPECT_NEAR(joint->limits->upper, upper[i] * kPi / 180, 1e-6) << n;
        EXPECT_NEAR(joint->limits->velocity, rpm[i] * 2 * kPi / 60, 1e-5) << n;
        EXPECT_TRUE(model->getLink("link" + n)->collision_array.empty());
    }
}

// Links whose table row, read about the link frame's origin with products as
// the tensor's entries, makes no body: they carry no inertial (docs/description.md lists them).
const std::set<std::string> kNoBody = {"zev41_t/link2", "zev41_pg/link2", "zev41_4h/link2", "27_t/link2",
                                       "zev28_t/link2", "zev28_pg/link2", "zev28_4h/link2"};

// A rigid body's inertia: positive-definite, no principal moment above the sum of the other two.
bool physical_body(const Eigen::Matrix3d& inertia, Eigen::Vector3d& moments) {
    moments = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(inertia, Eigen::EigenvaluesOnly).eigenvalues();
    return moments[0] > 0 && moments[2] <= moments[0] + moments[1];
}

// Every inertia the file carries is a physical body; read as kdl_parser reads it and
// moved by KDL to the link's DH frame, it is the table's row (mass, first moments,
// inertia about the frame's origin). A link with mass in the table carries none only
// when listed, its row making no body.
TEST_P(DescriptionOfEveryPair, InertiasArePhysicalBodiesOfTheTablesRows) {
    const PairCase p = GetParam();
    const std::string pair = Algo_Robot_Description_Name(p.type, p.sensor);
    ASSERT_EQ(Algo_Init_Sys_Data(p.type, p.sensor), 0);
    const int dof = libalgo_get_rbt_dof();
    Link_Dynamics table[8] = {};
    libalgo_get_link_dynamics_params(table);
    DH_Params dh;
    libalgo_get_dh_value(&dh);
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);

    for (const auto& [name, link] : model->links_) {
        if (!link->inertial) continue;
        const urdf::Inertial& in = *link->inertial;
        Eigen::Matrix3d tensor;
        tensor << in.ixx, in.ixy, in.ixz, in.ixy, in.iyy, in.iyz, in.ixz, in.iyz, in.izz;
        Eigen::Vector3d moments;
        EXPECT_GT(in.mass, 0) << pair << "/" << name;
        EXPECT_TRUE(physical_body(tensor, moments))
            << pair << "/" << name << ": principal moments " << moments.transpose();
    }
    for (int i = 0; i < dof; ++i) {
        const std::string link = pair + "/link" + std::to_string(i + 1);
        const auto urdf_link = model->getLink("link" + std::to_string(i + 1));
        ASSERT_TRUE(urdf_link);
        const Link_Dynamics& t = table[i];
        if (!(t.mass > 0) || kNoBody.count(link)) {
            EXPECT_FALSE(urdf_link->inertial) << link;
            if (!(t.mass > 0)) continue;
            // The listed row, moved to its centre of mass, is indeed no body.
            const Eigen::Vector3d c = Eigen::Vector3d(t.mx, t.my, t.mz) / t.mass;
            Eigen::Matrix3d io;
            io << t.xx, t.xy, t.xz, t.xy, t.yy, t.yz, t.xz, t.yz, t.zz;
            const Eigen::Matrix3d ic =
                io - t.mass * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
            Eigen::Vector3d moments;
            EXPECT_FALSE(physical_body(ic, moments)) << link << " makes a body: " << moments.transpose();
            continue;
        }
        ASSERT_TRUE(urdf_link->inertial) << link;
        const urdf::Inertial& in = *urdf_link->inertial;
        const KDL::Frame origin = frame_of(in.origin);
        const KDL::RotationalInertia about_com =
            (origin.M * KDL::RigidBodyInertia(0, KDL::Vector::Zero(),
                                              KDL::RotationalInertia(in.ixx, in.iyy, in.izz, in.ixy, in.ixz, in.iyz)))
                .getRotationalInertia();
        const KDL::RigidBodyInertia in_link(in.mass, origin.p, about_com);
        // The model's link frame: the link's own with the modified convention; with the
        // classic one (the NQ51) the frame at the link's far end, Tz(d) Tx(a) Rx(alpha).
        KDL::Frame dh_frame = KDL::Frame::Identity();
        if (p.type == ROBOT_TYPE_NQ51)
            dh_frame = KDL::Frame(KDL::Vector(0, 0, dh.d[i])) * KDL::Frame(KDL::Vector(dh.a[i], 0, 0)) *
                       KDL::Frame(KDL::Rotation::RotX(dh.alpha[i]));
        const KDL::RigidBodyInertia in_dh = dh_frame.Inverse() * in_link;
        const KDL::RotationalInertia io = in_dh.getRotationalInertia();
        const KDL::Vector h = in_dh.getCOG() * in_dh.getMass();
        const double want[10] = {t.xx, t.xy, t.xz, t.yy, t.yz, t.zz, t.mx, t.my, t.mz, t.mass};
        const double have[10] = {io.data[0], io.data[1], io.data[2], io.data[4], io.data[5],
                                 io.data[8], h[0],       h[1],       h[2],       in_dh.getMass()};
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(have[k], want[k], 1e-9 + 1e-6 * std::fabs(want[k])) << link << " entry " << k;
    }
}

// REP-199: tool0 has z out of the flange, along the axis of the joint that turns
// the flange's link; flange is at tool0 with its x there; base is base_link.
TEST_P(DescriptionOfEveryPair, FramesAreWhereRosIndustrialToolsLook) {
    const PairCase p = GetParam();
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);
    const auto base = model->getLink("base");
    ASSERT_TRUE(base && base->parent_joint);
    EXPECT_EQ(base->parent_joint->type, urdf::Joint::FIXED);
    EXPECT_EQ(base->parent_joint->parent_link_name, "base_link");
    EXPECT_TRUE(frame_of(base->parent_joint->parent_to_joint_origin_transform) == KDL::Frame::Identity());

    std::vector<std::string> to_tool0, to_flange;
    const KDL::Chain tool0 = chain_to(*model, "tool0", to_tool0);
    const KDL::Chain flange = chain_to(*model, "flange", to_flange);
    ASSERT_EQ(to_tool0, to_flange);
    // The joint that turns the flange's link: the last moving joint on the way.
    const std::string last = to_flange.back();
    std::vector<std::string> to_last;
    const KDL::Chain last_link = chain_to(*model, model->getJoint(last)->child_link_name, to_last);
    const KDL::Vector axis_in_link(model->getJoint(last)->axis.x, model->getJoint(last)->axis.y,
                                   model->getJoint(last)->axis.z);

    std::mt19937 random(99u + static_cast<unsigned>(p.type * 8 + p.sensor));
    std::uniform_real_distribution<double> angle(-2.5, 2.5);
    for (int sample = 0; sample < 50; ++sample) {
        KDL::JntArray q(tool0.getNrOfJoints());
        for (unsigned k = 0; k < q.rows(); ++k) q(k) = angle(random);
        KDL::JntArray q_last(last_link.getNrOfJoints());
        for (unsigned k = 0; k < q_last.rows(); ++k) q_last(k) = q(k);
        KDL::Frame t, f, l;
        ASSERT_GE(KDL::ChainFkSolverPos_recursive(tool0).JntToCart(q, t), 0);
        ASSERT_GE(KDL::ChainFkSolverPos_recursive(flange).JntToCart(q, f), 0);
        ASSERT_GE(KDL::ChainFkSolverPos_recursive(last_link).JntToCart(q_last, l), 0);
        EXPECT_LT((f.p - t.p).Norm(), 1e-12);
        EXPECT_LT((f.M.UnitX() - t.M.UnitZ()).Norm(), 1e-12) << "flange x is not out of the flange";
        EXPECT_LT((t.M.UnitZ() - l.M * axis_in_link).Norm(), 1e-9) << "tool0 z is not along " << last;
    }
}

// Every link's shapes are its joint's housing (along its axis, at its origin) and rods
// from its origin to each joint or flange it carries, so RViz draws the posture. Table
// lengths stand in the file as their decimals, not their single-precision values: 1e-7 m.
TEST_P(DescriptionOfEveryPair, RodsJoinEachLinkToWhatItCarries) {
    const PairCase p = GetParam();
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);
    for (const auto& [name, link] : model->links_) {
        std::vector<KDL::Vector> ends;
        for (const auto& j : link->child_joints) {
            const KDL::Vector at = frame_of(j->parent_to_joint_origin_transform).p;
            if (at.Norm() > 1e-9) ends.push_back(at);
        }
        size_t rods = 0;
        for (const auto& visual : link->visual_array) {
            ASSERT_EQ(visual->geometry->type, urdf::Geometry::CYLINDER) << name;
            const double length = static_cast<const urdf::Cylinder&>(*visual->geometry).length;
            const KDL::Frame at = frame_of(visual->origin);
            const KDL::Vector half = at.M * KDL::Vector(0, 0, length / 2);
            if (at.p.Norm() < 1e-12 && (half - KDL::Vector(0, 0, length / 2)).Norm() < 1e-12) continue;  // housing
            ASSERT_LT((at.p - half).Norm(), 1e-7) << name << ": a rod that does not start at the link's origin";
            bool reaches = false;
            for (const KDL::Vector& e : ends) reaches = reaches || (at.p + half - e).Norm() < 1e-7;
            EXPECT_TRUE(reaches) << name << ": a rod that reaches no joint";
            ++rods;
        }
        EXPECT_EQ(rods, ends.size()) << name;
    }
}

// With the ros2_control block, urdfdom still reads the file, and the block's joints are
// the description's moving joints in order, each with the same interfaces.
TEST_P(DescriptionOfEveryPair, Ros2ControlBlockParsesAndNamesEveryJoint) {
    const PairCase p = GetParam();
    const std::string text = description(p.type, p.sensor, "", "arm_ip=10.0.0.2");
    const auto model = parsed(text);
    ASSERT_TRUE(model);
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* block = doc.RootElement()->FirstChildElement("ros2_control");
    ASSERT_TRUE(block);
    std::vector<std::string> joints, first_interfaces, interfaces;
    for (const TiXmlElement* j = block->FirstChildElement("joint"); j; j = j->NextSiblingElement("joint")) {
        joints.push_back(j->Attribute("name"));
        interfaces.clear();
        for (const TiXmlElement* i = j->FirstChildElement(); i; i = i->NextSiblingElement())
            if (i->Attribute("name")) interfaces.push_back(std::string(i->Value()) + " " + i->Attribute("name"));
        if (first_interfaces.empty()) first_interfaces = interfaces;
        EXPECT_EQ(interfaces, first_interfaces) << joints.back();
    }
    std::vector<std::string> moving;  // joint1..jointN: the map's order is theirs
    for (const auto& [name, joint] : model->joints_)
        if (joint->type != urdf::Joint::FIXED) moving.push_back(name);
    EXPECT_EQ(joints, moving);
}

INSTANTIATE_TEST_SUITE_P(Models, DescriptionOfEveryPair, ::testing::ValuesIn(described_pairs()), pair_name);

}  // namespace
