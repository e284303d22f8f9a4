"""Starts nq_driver for one arm, robot_state_publisher with the arm's description, and RViz.

ros2 launch nq_driver nq_driver.launch.py arm_ip:=<controller> model:=<model>
    [sensor:=t] [tf_prefix:=] [rviz:=true] [tcp_port:=] [udp_ip:=] [udp_port:=] [udp_cycle:=]
ros2 launch nq_driver nq_driver.launch.py model:=nq41 sim:=true     (the simulated controller, no arm)
"""

import ipaddress
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from ament_index_python.packages import get_package_prefix, get_package_share_directory
from launch import LaunchDescription
from launch.actions import DeclareLaunchArgument, OpaqueFunction
from launch.substitutions import LaunchConfiguration
from launch_ros.actions import Node
from launch_ros.parameter_descriptions import ParameterValue

sys.path.insert(0, os.path.join(get_package_share_directory('nq_description'), 'launch'))
from simulated_controller import simulated_controller  # noqa: E402 (found through the path above)


# The connection's settings: (name, description, (from, to, step) of an integer, or None for text). Passed to
# the driver when given, otherwise its parameter file's value stands; an integer outside the range the driver
# takes stops the launch before anything starts.
_CONNECTION = [
    ('tcp_port', "The controller's command port, 1 to 65535 (default: the parameter file's, 8080)", (1, 65535, 1)),
    ('udp_ip', "Where the controller pushes its state (default: this computer's address on the connection to the "
               'controller)', None),
    ('udp_port', "Push port on this computer, 1 to 65535 (default: the parameter file's, 8089)", (1, 65535, 1)),
    ('udp_cycle', "Push period, ms: a multiple of 5 from 5 to 1000 (default: the parameter file's, 5)", (5, 1000, 5)),
]


def _integer(name, text, first, last, step):
    try:
        value = int(text)
    except ValueError:
        value = None
    if value is None or not first <= value <= last or (value - first) % step:
        allowed = f'a multiple of {step} from {first} to {last}' if step > 1 else f'an integer from {first} to {last}'
        raise RuntimeError(f'{name}:={text} is refused: {allowed}')
    return value


def _address(name, text):
    """The driver connects and has the controller push only to four decimal numbers: any other text would leave
    it waiting for a connection that cannot come."""
    try:
        ipaddress.IPv4Address(text)
    except ValueError:
        raise RuntimeError(f'{name}:={text} is refused: a dotted IPv4 address') from None
    return text


def _connection_parameters(arg):
    given = {}
    for name, _, bounds in _CONNECTION:
        text = arg(name)
        if text:
            given[name] = _integer(name, text, *bounds) if bounds else _address(name, text)
    return given


# The arms the simulated controller can be: what its product version says (six joints or seven, sensor t).
_SIMULATED = {('nq41', 't'): 6, ('nq51', 't'): 7}


def _simulated(arg, model, sensor):
    """The simulated controller on free loopback ports, and the connection settings that reach it."""
    joints = _SIMULATED.get((model, sensor))
    if joints is None:
        raise RuntimeError(f'model:={model} sensor:={sensor} is refused with sim:=true: the simulated controller is '
                           + ' or '.join(f'model:={m} sensor:={s}' for m, s in _SIMULATED))
    started, tcp_port, udp_port = simulated_controller(joints, arg('arm_ip'), arg('sim_options'))
    return started, {'tcp_port': tcp_port, 'udp_ip': '127.0.0.1', 'udp_port': udp_port}


def _nodes(context):
    def arg(name):
        return LaunchConfiguration(name).perform(context)

    model, sensor, prefix = arg('model'), arg('sensor'), arg('tf_prefix')
    for name in ('rviz', 'sim'):
        if arg(name).lower() not in ('true', 'false'):
            raise RuntimeError(f'{name}:={arg(name)} is refused: true or false')
    started, arm_ip = [], arg('arm_ip')
    if arg('sim_options') and arg('sim').lower() != 'true':
        raise RuntimeError(f"sim_options:={arg('sim_options')} is refused: only with sim:=true")
    if arg('sim').lower() == 'true':
        started, connection = _simulated(arg, model, sensor)
        arm_ip = '127.0.0.1'
    elif not arm_ip:
        raise RuntimeError('give arm_ip:=<controller>, or sim:=true for the simulated controller')
    else:
        _address('arm_ip', arm_ip)
        connection = _connection_parameters(arg)
    name = f'{model}_{sensor}'
    description = get_package_share_directory('nq_description')
    urdf = os.path.join(description, 'urdf', f'{name}.urdf')
    if not os.path.isfile(urdf):
        raise RuntimeError(f'model:={model} sensor:={sensor}: no description {urdf}')
    with open(urdf, encoding='utf-8') as f:
        text = f.read()
    if prefix:
        # The installed files carry no prefix: the same program writes one that does, and refuses a prefix
        # that is no name part.
        nq_urdf = os.path.join(get_package_prefix('nq_description'), 'lib', 'nq_description', 'nq_urdf')
        done = subprocess.run([nq_urdf, '--model', model, '--sensor', sensor, '--prefix', prefix],
                              capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise RuntimeError(f'tf_prefix:={prefix} is refused: {done.stderr.strip()}')
        text = done.stdout
    # The driver publishes and moves as many joints as the model has.
    joints = len([j for j in ElementTree.fromstring(text).iter('joint') if j.get('type') == 'revolute'])
    driver_parameters = os.path.join(get_package_share_directory('nq_driver'), 'config', 'nq_driver.yaml')
    nodes = started + [
        Node(package='nq_driver', executable='nq_driver', output='screen',
             parameters=[driver_parameters,
                         {'arm_ip': arm_ip, 'tf_prefix': prefix, 'expected_model': name,
                          'arm_dof': joints, **connection}]),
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
        DeclareLaunchArgument('arm_ip', default_value='', description="Controller's IPv4 address"),
        DeclareLaunchArgument('sim', default_value='false',
                              description='true: start the simulated controller on free loopback ports and drive it'),
        DeclareLaunchArgument('sim_options', default_value='',
                              description="More of sim_controller's options with sim:=true (--record FILE, "
                                          '--gripper-object N)'),
        DeclareLaunchArgument('model', description='Arm model, as the description names it (nq41, 28, ...)'),
        DeclareLaunchArgument('sensor', default_value='t', description='End sensor: t, pg or 4h'),
        DeclareLaunchArgument('tf_prefix', default_value='', description='Put before every link and joint name'),
        DeclareLaunchArgument('rviz', default_value='true', description='Start RViz with the arm and its frames'),
    ] + [DeclareLaunchArgument(name, default_value='', description=text) for name, text, _ in _CONNECTION] + [
        OpaqueFunction(function=_nodes),
    ])
