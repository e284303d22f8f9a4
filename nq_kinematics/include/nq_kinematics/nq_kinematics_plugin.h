// MoveIt's kinematics plugin over the arm library's own inverse kinematics:
// every closed-form branch of a six-joint arm, the library's search for a
// seven-joint one, refined in double precision against the URDF's chain.
// Its own parameters (looked up as MoveIt looks up a plugin's): nq_model and
// nq_sensor, naming the arm's description ("nq41" and "t" for nq41_t).
// Every query is const and keeps its state on the caller's stack: MoveIt calls
// one instance from several threads at once.
#ifndef NQ_KINEMATICS_NQ_KINEMATICS_PLUGIN_H
#define NQ_KINEMATICS_NQ_KINEMATICS_PLUGIN_H

// MoveIt's Jazzy line names its headers .hpp and warns at every .h; Humble's has the .h only.
#if __has_include(<moveit/kinematics_base/kinematics_base.hpp>)
#include <moveit/kinematics_base/kinematics_base.hpp>
#else
#include <moveit/kinematics_base/kinematics_base.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace nq_kinematics {

class ArmChain;
class ArmModel;
struct JointLimits;

class NqKinematicsPlugin : public kinematics::KinematicsBase {
public:
    NqKinematicsPlugin();
    ~NqKinematicsPlugin() override;

    bool initialize(const rclcpp::Node::SharedPtr& node, const moveit::core::RobotModel& robot_model,
                    const std::string& group_name, const std::string& base_frame,
                    const std::vector<std::string>& tip_frames, double search_discretization) override;

    bool getPositionIK(
        const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state,
        std::vector<double>& solution, moveit_msgs::msg::MoveItErrorCodes& error_code,
        const kinematics::KinematicsQueryOptions& options = kinematics::KinematicsQueryOptions()) const override;

    // Every solution, nearest to the seed first.
    bool getPositionIK(const std::vector<geometry_msgs::msg::Pose>& ik_poses, const std::vector<double>& ik_seed_state,
                       std::vector<std::vector<double>>& solutions, kinematics::KinematicsResult& result,
                       const kinematics::KinematicsQueryOptions& options) const override;

    bool searchPositionIK(
        const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state, double timeout,
        std::vector<double>& solution, moveit_msgs::msg::MoveItErrorCodes& error_code,
        const kinematics::KinematicsQueryOptions& options = kinematics::KinematicsQueryOptions()) const override;

    bool searchPositionIK(
        const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state, double timeout,
        const std::vector<double>& consistency_limits, std::vector<double>& solution,
        moveit_msgs::msg::MoveItErrorCodes& error_code,
        const kinematics::KinematicsQueryOptions& options = kinematics::KinematicsQueryOptions()) const override;

    bool searchPositionIK(
        const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state, double timeout,
        std::vector<double>& solution, const IKCallbackFn& solution_callback,
        moveit_msgs::msg::MoveItErrorCodes& error_code,
        const kinematics::KinematicsQueryOptions& options = kinematics::KinematicsQueryOptions()) const override;

    bool searchPositionIK(
        const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state, double timeout,
        const std::vector<double>& consistency_limits, std::vector<double>& solution,
        const IKCallbackFn& solution_callback, moveit_msgs::msg::MoveItErrorCodes& error_code,
        const kinematics::KinematicsQueryOptions& options = kinematics::KinematicsQueryOptions()) const override;

    bool getPositionFK(const std::vector<std::string>& link_names, const std::vector<double>& joint_angles,
                       std::vector<geometry_msgs::msg::Pose>& poses) const override;

    const std::vector<std::string>& getJointNames() const override;
    const std::vector<std::string>& getLinkNames() const override;

private:
    // The one search behind every searchPositionIK; all_solutions (when not
    // null) receives every admissible solution instead of the first accepted.
    bool search(const geometry_msgs::msg::Pose& ik_pose, const std::vector<double>& ik_seed_state, double timeout,
                const std::vector<double>& consistency_limits, std::vector<double>& solution,
                const IKCallbackFn& solution_callback, moveit_msgs::msg::MoveItErrorCodes& error_code,
                std::vector<std::vector<double>>* all_solutions) const;

    std::unique_ptr<ArmModel> arm_;
    std::unique_ptr<ArmChain> chain_;
    std::unique_ptr<JointLimits> limits_;
    std::vector<std::string> joint_names_;
    std::vector<std::string> link_names_;
    bool searches_ = false;  // seven joints: more references find more solutions
    bool twins_ = false;     // six joints whose wrist axes meet: each answer has a wrist twin
    bool ready_ = false;
};

}  // namespace nq_kinematics

#endif  // NQ_KINEMATICS_NQ_KINEMATICS_PLUGIN_H
