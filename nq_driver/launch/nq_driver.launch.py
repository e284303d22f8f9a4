"""Starts nq_driver for one arm, robot_state_publisher with the arm's description, and RViz.

ros2 launch nq_driver nq_driver.launch.py arm_ip:=<controller> model:=<model>
    [sensor:=t] [tf_prefix:=] [rviz:=true] [udp_ip:=] [udp_port:=] [udp_cycle:=]
"""

import os

from ament_index_python.packages import get_package_prefix, get_package_share_directory
from launch import LaunchDescription
from launch.actions import DeclareLaunchArgument, OpaqueFunction
from launch.substitutions import Command, LaunchConfiguration
from launch_ros.actions import Node
from launch_ros.parameter_descriptions import ParameterValue


# Passed to the driver when given; otherwise its parameter file's value stands.
_PUSH = {'udp_ip': str, 'udp_port': int, 'udp_cycle': int}


def _push_parameters(arg):
    given = {}
    for name, kind in _PUSH.items():
        text = arg(name)
        if not text:
            continue
        try:
            given[name] = kind(text)
        except ValueError:
            raise RuntimeError(f'{name}:={text}: an integer is needed') from None
    return given


def _nodes(context):
    def arg(name):
        return LaunchConfiguration(name).perform(context)

    model, sensor, prefix = arg('model'), arg('sensor'), arg('tf_prefix')
    name = f'{model}_{sensor}'
    description = get_package_share_directory('nq_description')
    urdf = os.path.join(description, 'urdf', f'{name}.urdf')
    if not os.path.isfile(urdf):
        raise RuntimeError(f'model:={model} sensor:={sensor}: no description {urdf}')
    if prefix:
        # The installed files carry no prefix: the same program writes one that does.
        nq_urdf = os.path.join(get_package_prefix('nq_description'), 'lib', 'nq_description', 'nq_urdf')
        text = Command([nq_urdf, ' --model ', model, ' --sensor ', sensor, ' --prefix ', prefix])
    else:
        with open(urdf, encoding='utf-8') as f:
            text = f.read()
    driver_parameters = os.path.join(get_package_share_directory('nq_driver'), 'config', 'nq_driver.yaml')
    nodes = [
        Node(package='nq_driver', executable='nq_driver', output='screen',
             parameters=[driver_parameters,
                         {'arm_ip': arg('arm_ip'), 'tf_prefix': prefix, 'expected_model': name,
                          **_push_parameters(arg)}]),
        Node(package='robot_state_publisher', executable='robot_state_publisher', output='screen',
             parameters=[{'robot_description': ParameterValue(text, value_type=str)}]),
    ]
    if arg('rviz').lower() == 'true':
        rviz = os.path.join(description, 'rviz', 'nq.rviz')
        # The view fixes base_link; with a prefix that frame is the prefixed one.
        nodes.append(Node(package='rviz2', executable='rviz2', arguments=['-d', rviz, '-f', f'{prefix}base_link']))
    return nodes


def generate_launch_description():
    return LaunchDescription([
        DeclareLaunchArgument('arm_ip', description="Controller's address"),
        DeclareLaunchArgument('model', description='Arm model, as the description names it (nq41, 28, ...)'),
        DeclareLaunchArgument('sensor', default_value='t', description='End sensor: t, pg or 4h'),
        DeclareLaunchArgument('tf_prefix', default_value='', description='Put before every link and joint name'),
        DeclareLaunchArgument('rviz', default_value='true', description='Start RViz with the arm and its frames'),
        DeclareLaunchArgument('udp_ip', default_value='',
                              description="Where the controller pushes its state (default: this computer's "
                                          'address on the connection to the controller)'),
        DeclareLaunchArgument('udp_port', default_value='', description='Push port on this computer (default 8089)'),
        DeclareLaunchArgument('udp_cycle', default_value='', description='Push period, ms (default 5)'),
        OpaqueFunction(function=_nodes),
    ])
