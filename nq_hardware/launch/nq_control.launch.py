"""The arm under ros2_control: its description with the <ros2_control> block, robot_state_publisher,
controller_manager's ros2_control_node with the controllers file, and the controllers' spawners.

    ros2 launch nq_hardware nq_control.launch.py arm_ip:=<controller> model:=<model> [sensor:=t] [prefix:=]

Only one client drives an arm: stop nq_driver before launching this.
"""
from launch import LaunchDescription
from launch.actions import DeclareLaunchArgument
from launch.substitutions import Command, LaunchConfiguration, PathJoinSubstitution
from launch_ros.actions import Node
from launch_ros.parameter_descriptions import ParameterValue
from launch_ros.substitutions import FindPackagePrefix, FindPackageShare


def generate_launch_description():
    arguments = [
        DeclareLaunchArgument('arm_ip', description="The controller's IPv4 address"),
        DeclareLaunchArgument('model', description='The arm model, as nq_urdf names it (nq41, nq51, ...)'),
        DeclareLaunchArgument('sensor', default_value='t', description='The end sensor: t, pg or 4h'),
        DeclareLaunchArgument('prefix', default_value='', description='Prefix of every link and joint name'),
        DeclareLaunchArgument('tcp_port', default_value='8080', description="The controller's command port"),
        DeclareLaunchArgument(
            'controllers',
            default_value=PathJoinSubstitution([FindPackageShare('nq_hardware'), 'config', 'nq_controllers.yaml']),
            description='Controllers file; the default names the joints of a six-joint model without prefix'),
    ]
    nq_urdf = PathJoinSubstitution([FindPackagePrefix('nq_description'), 'lib', 'nq_description', 'nq_urdf'])
    description = ParameterValue(
        Command([
            nq_urdf,
            ' --model ', LaunchConfiguration('model'),
            ' --sensor ', LaunchConfiguration('sensor'),
            ' --prefix "', LaunchConfiguration('prefix'), '"',
            ' --param arm_ip=', LaunchConfiguration('arm_ip'),
            ' --param tcp_port=', LaunchConfiguration('tcp_port'),
        ]),
        value_type=str)
    robot_description = {'robot_description': description}

    def spawner(controller):
        return Node(package='controller_manager', executable='spawner',
                    arguments=[controller, '-c', '/controller_manager'], output='screen')

    return LaunchDescription(arguments + [
        Node(package='robot_state_publisher', executable='robot_state_publisher',
             parameters=[robot_description], output='screen'),
        Node(package='controller_manager', executable='ros2_control_node',
             parameters=[robot_description, LaunchConfiguration('controllers')], output='screen'),
        spawner('joint_state_broadcaster'),
        spawner('joint_trajectory_controller'),
    ])
