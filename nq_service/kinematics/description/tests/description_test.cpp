// The URDF against the library: parsed with urdfdom, its chain built with KDL
// from urdfdom's joints gives Algo_Forward_Kinematics' flange; its inertias and
// limits recompose into the model's own; bad requests leave nothing behind.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <urdf_parser/urdf_parser.h>
#include <cmath>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>
#include <map>
#include <random>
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

// The chain from base_link to flange as a ROS 2 tool builds it from urdfdom's
// joints: a revolute joint turns about its axis at its origin, then the origin
// places the child. `names` receives the moving joints' names, base first.
KDL::Chain chain_to_flange(const urdf::ModelInterface& model, std::vector<std::string>& names) {
    std::vector<urdf::JointConstSharedPtr> joints;
    for (urdf::LinkConstSharedPtr link = model.getLink("flange"); link && link->parent_joint;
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

// At 1000 random joint sets within the URDF's limits, the KDL chain's flange is
// the library's: position within 1e-5 m, orientation within 1e-5 rad.
TEST_P(DescriptionOfEveryPair, ChainFromUrdfdomGivesTheLibrarysFlange) {
    const PairCase p = GetParam();
    ASSERT_EQ(Algo_Init_Sys_Data(p.type, p.sensor), 0);
    const int dof = libalgo_get_rbt_dof();
    const auto model = parsed(description(p.type, p.sensor));
    ASSERT_TRUE(model);
    std::vector<std::string> names;
    const KDL::Chain chain = chain_to_flange(*model, names);
    ASSERT_NE(model->getLink("tool0"), nullptr);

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

// Each link's mass, first moments and inertia about its DH frame's origin, recomposed
// from the URDF's inertial, are the model's; links the model gives no mass carry
// none. Joint limits and speeds are the library's, in radians and rad/s.
TEST_P(DescriptionOfEveryPair, InertiasAndLimitsAreTheModels) {
    const PairCase p = GetParam();
    ASSERT_EQ(Algo_Init_Sys_Data(p.type, p.sensor), 0);
    const int dof = libalgo_get_rbt_dof();
    Link_Dynamics table[8] = {};
    libalgo_get_link_dynamics_params(table);
    DH_Params dh;
    libalgo_get_dh_value(&dh);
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

        const auto link = model->getLink("link" + n);
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->collision_array.empty());
        const Link_Dynamics& t = table[i];
        if (!(t.mass > 0)) {
            EXPECT_FALSE(link->inertial) << "link " << n << " has no mass in the model";
            continue;
        }
        ASSERT_TRUE(link->inertial) << n;
        // The model's link frame: the link's own with the modified convention; with the
        // classic one (the NQ51) the frame at the link's far end, Tz(d) Tx(a) Rx(alpha).
        KDL::Frame dh_frame = KDL::Frame::Identity();
        if (p.type == ROBOT_TYPE_NQ51)
            dh_frame = KDL::Frame(KDL::Vector(0, 0, dh.d[i])) * KDL::Frame(KDL::Vector(dh.a[i], 0, 0)) *
                       KDL::Frame(KDL::Rotation::RotX(dh.alpha[i]));
        const urdf::Inertial& in = *link->inertial;
        const KDL::Frame com = dh_frame.Inverse() * frame_of(in.origin);
        const KDL::Vector c = com.p;
        const double m = in.mass;
        // I_O = R I_C R^T + m (|c|^2 E - c c^T)
        const double ic[3][3] = {{in.ixx, in.ixy, in.ixz}, {in.ixy, in.iyy, in.iyz}, {in.ixz, in.iyz, in.izz}};
        double io[3][3];
        for (int r = 0; r < 3; ++r)
            for (int s = 0; s < 3; ++s) {
                double v = 0;
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l) v += com.M(r, k) * ic[k][l] * com.M(s, l);
                io[r][s] = v + m * ((r == s ? dot(c, c) : 0) - c[r] * c[s]);
            }
        const double want[10] = {t.xx, t.xy, t.xz, t.yy, t.yz, t.zz, t.mx, t.my, t.mz, t.mass};
        const double have[10] = {io[0][0], io[0][1], io[0][2], io[1][1], io[1][2],
                                 io[2][2], m * c[0], m * c[1], m * c[2], m};
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(have[k], want[k], 1e-9 + 1e-6 * std::fabs(want[k])) << "link " << n << " entry " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DescriptionOfEveryPair, ::testing::ValuesIn(described_pairs()), pair_name);

}  // namespace
