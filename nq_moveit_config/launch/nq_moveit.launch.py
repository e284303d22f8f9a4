"""MoveIt for one arm: robot_state_publisher, the arm's driver, move_group and, when asked, RViz with the
MotionPlanning display. The configuration is written at start by nq_moveit from the library's tables and the
arm's description, for the model, sensor and prefix given.

    ros2 launch nq_moveit_config nq_moveit.launch.py arm_ip:=<controller> model:=<model> [sensor:=t] [prefix:=]
        [via:=control|driver] [rviz:=true] [collision:=schematic] [collision_radius:=0.05] [gripper:=true]
        [tcp_port:=] [udp_ip:=] [udp_port:=] [udp_cycle:=] [servo:=true]
    ros2 launch nq_moveit_config nq_moveit.launch.py model:=nq41 sim:=true [gripper:=true] [rviz:=true]
        [servo:=true]

sim:=true starts the simulated controller on free loopback ports in place of an arm (no arm_ip); gripper:=true
adds the schematic parallel gripper, its group and its controller (under ros2_control only); servo:=true adds
MoveIt Servo for the arm group and servo_controller, which it streams to, loaded inactive: planned motion goes on
through joint_trajectory_controller until a switch hands the arm to servo_controller (docs/moveit.md).

via:=control drives the arm under ros2_control (nq_hardware's launch, its joint trajectory controller);
via:=driver with nq_driver's FollowJointTrajectory action. One arm has one driver: start nothing else for it.
"""
import os
import subprocess
import tempfile

import yaml
from ament_index_python.packages import get_package_prefix, get_package_share_directory
from launch import LaunchDescription
from launch.actions import DeclareLaunchArgument, ExecuteProcess, IncludeLaunchDescription, LogInfo, OpaqueFunction
from launch.launch_description_sources import PythonLaunchDescriptionSource
from launch.substitutions import LaunchConfiguration
from launch_ros.actions import Node
from launch_ros.parameter_descriptions import ParameterValue

# The connection's settings, handed to the driver's launch file, which checks them; empty: its default.
CONNECTION = [
    ('tcp_port', "The controller's command port, 1 to 65535 (default 8080)"),
    ('udp_ip', "This computer's address the arm pushes its state to (default: the one it reaches the arm from)"),
    ('udp_port', "This computer's UDP port for the arm's pushed state, 1 to 65535 (default 8089)"),
    ('udp_cycle', 'The push cycle, ms: a multiple of 5 from 5 to 1000 (default 5)'),
]
CHOICES = {'via': ('control', 'driver'), 'rviz': ('true', 'false'), 'collision': ('none', 'schematic'),
           'gripper': ('true', 'false'), 'sim': ('true', 'false'), 'servo': ('true', 'false')}
# The spawner's parameter file of the controller Servo streams to, kept as nq_moveit wrote it.
SERVO_CONTROLLER_FILE = 'servo_controller.yaml'


def _configuration(model, sensor, prefix, via, radius, gripper):
    """The files nq_moveit writes, read back: the texts and the YAML documents."""
    program = os.path.join(get_package_prefix('nq_moveit_config'), 'lib', 'nq_moveit_config', 'nq_moveit')
    with tempfile.TemporaryDirectory(prefix='nq_moveit_') as folder:
        command = [program, '--model', model, '--sensor', sensor, '--prefix', prefix, '--via', via, '--out', folder]
        if radius is not None:
            command += ['--collision-radius', radius]
        if gripper:
            command.append('--gripper')
        done = subprocess.run(command, capture_output=True, text=True, check=False)
        if done.returncode != 0:
            raise RuntimeError(_as_launch_arguments(done.stderr.strip())
                               or f'{program} ended with status {done.returncode}')
        files = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                parsed = name.endswith('.yaml') and name != SERVO_CONTROLLER_FILE
                files[name] = _typed(yaml.safe_load(f)) if parsed else f.read()
        return files


# nq_moveit's options and the launch arguments they come from: its refusal names what the user typed.
_OPTIONS = {'--collision-radius': 'collision_radius', '--model': 'model', '--sensor': 'sensor', '--prefix': 'prefix',
            '--via': 'via'}


def _as_launch_arguments(line):
    line = line.removeprefix('nq_moveit: ')
    for option, argument in _OPTIONS.items():
        line = line.replace(option, argument)
    return line


def _typed(value):
    """A document's text values kept as text: launch_ros reads a plain string as YAML, so model "57" would
    reach the kinematics plugin as the integer 57."""
    if isinstance(value, dict):
        return {k: _typed(v) for k, v in value.items()}
    return ParameterValue(value, value_type=str) if isinstance(value, str) else value


def _driver(arm_ip, model, sensor, prefix, via, connection, gripper, sim, sim_options):
    """The arm's driver, started by its own package's launch file (with robot_state_publisher and, with sim, the
    simulated controller)."""
    arguments = {'arm_ip': arm_ip, 'model': model, 'sensor': sensor, 'sim': sim, 'sim_options': sim_options,
                 **connection}
    if via == 'control':
        package, launch_file = 'nq_hardware', 'nq_control.launch.py'
        arguments.update(prefix=prefix, gripper=gripper)
    else:
        package, launch_file = 'nq_driver', 'nq_driver.launch.py'
        arguments.update(tf_prefix=prefix, rviz='false')
    path = os.path.join(get_package_share_directory(package), 'launch', launch_file)
    return IncludeLaunchDescription(PythonLaunchDescriptionSource(path), launch_arguments=arguments.items())


def _nodes(context):
    def arg(name):
        return LaunchConfiguration(name).perform(context)

    for name, allowed in CHOICES.items():
        if arg(name) not in allowed:
            raise RuntimeError(f"{name}:={arg(name)} is none of {', '.join(allowed)}")
    model, sensor, prefix, via = arg('model'), arg('sensor'), arg('prefix'), arg('via')
    gripper = arg('gripper') == 'true'
    if gripper and via == 'driver':
        raise RuntimeError('gripper:=true is refused with via:=driver: nq_driver has no gripper action '
                           '(via:=control drives the gripper)')
    if arg('servo') == 'true' and via == 'driver':
        raise RuntimeError('servo:=true is refused with via:=driver: Servo streams through ros2_control '
                           '(via:=control)')
    if arg('sim') != 'true' and not arg('arm_ip'):
        raise RuntimeError('give arm_ip:=<controller>, or sim:=true for the simulated controller')
    schematic = arg('collision') == 'schematic'
    radius = arg('collision_radius') if schematic else None
    files = _configuration(model, sensor, prefix, via, radius, gripper)

    if schematic:
        collision = (f'{model}_{sensor}: collision shapes are schematic cylinders of radius {radius} m around each '
                     "link's segment, an approximation that is not the arm's shape")
    else:
        collision = (f'{model}_{sensor} has no collision shapes: planning checks neither self-collision nor '
                     'obstacles for the arm (collision:=schematic adds approximate ones)')
    moveit = {
        'robot_description': ParameterValue(files['robot.urdf'], value_type=str),
        'robot_description_semantic': ParameterValue(files['robot.srdf'], value_type=str),
        # On its topic too (latched), where another node's MoveGroupInterface looks for it (Jazzy's looks
        # nowhere else).
        'publish_robot_description_semantic': True,
        'robot_description_kinematics': files['kinematics.yaml'],
        'robot_description_planning': files['joint_limits.yaml'],
        'planning_pipelines': ['ompl'],
        'default_planning_pipeline': 'ompl',
        'ompl': files['ompl_planning.yaml'],
        'allow_trajectory_execution': True,
        'publish_planning_scene': True,
        'publish_geometry_updates': True,
        'publish_state_updates': True,
        'publish_transforms_updates': True,
        'monitor_dynamics': False,
        # No 3D sensor feeds an octomap: one named with no plugin says so, where none at all is an error to
        # move_group's occupancy map monitor; and its resolution, which it would warn of.
        'sensors': ['none'],
        'none': {'sensor_plugin': ParameterValue('', value_type=str)},
        'octomap_resolution': 0.1,
        **files['moveit_controllers.yaml'],
    }
    actions = [
        LogInfo(msg=collision),
        _driver(arg('arm_ip'), model, sensor, prefix, via, {name: arg(name) for name, _ in CONNECTION},
                arg('gripper'), arg('sim'), arg('sim_options')),
        Node(package='moveit_ros_move_group', executable='move_group', output='screen', parameters=[moveit]),
    ]
    if arg('servo') == 'true':
        actions += _servo(moveit, files)
    if arg('rviz') == 'true':
        view = os.path.join(get_package_share_directory('nq_moveit_config'), 'rviz', 'nq_moveit.rviz')
        planning = {k: moveit[k] for k in ('robot_description', 'robot_description_semantic',
                                           'robot_description_kinematics', 'planning_pipelines', 'ompl')}
        actions.append(Node(package='rviz2', executable='rviz2', output='screen',
                            arguments=['-d', view, '-f', f'{prefix}base_link'], parameters=[planning]))
    return actions


def _servo(moveit, files):
    """MoveIt Servo for the arm group, and its controller loaded inactive beside joint_trajectory_controller."""
    with tempfile.NamedTemporaryFile('w', prefix='nq_servo_controller_', suffix='.yaml', delete=False) as f:
        f.write(files[SERVO_CONTROLLER_FILE])
        controller_file = f.name
    spawner = Node(package='controller_manager', executable='spawner', output='screen',
                   arguments=['servo_controller', '-c', '/controller_manager', '--inactive', '-p', controller_file])
    model = {k: moveit[k] for k in ('robot_description', 'robot_description_semantic',
                                    'robot_description_kinematics')}
    # Jazzy's Servo node is servo_node and starts serving; Humble's is servo_node_main, started by its service.
    jazzy = os.path.exists(os.path.join(get_package_prefix('moveit_servo'), 'lib', 'moveit_servo', 'servo_node'))
    # Each names its node servo_node (a name given here would rename every node in its process).
    servo = Node(package='moveit_servo', executable='servo_node' if jazzy else 'servo_node_main', output='screen',
                 parameters=[model, files['servo.yaml']])
    actions = [spawner, servo]
    if not jazzy:
        actions.append(ExecuteProcess(cmd=['ros2', 'service', 'call', '/servo_node/start_servo',
                                           'std_srvs/srv/Trigger'], output='log'))
    return actions


def generate_launch_description():
    return LaunchDescription([
        DeclareLaunchArgument('arm_ip', default_value='', description="The controller's IPv4 address"),
        DeclareLaunchArgument('sim', default_value='false',
                              description='true: the simulated controller on free loopback ports, in place of an arm'),
        DeclareLaunchArgument('sim_options', default_value='',
                              description="More of sim_controller's options with sim:=true (--record FILE, "
                                          '--gripper-object N)'),
        DeclareLaunchArgument('gripper', default_value='false',
                              description='true: the schematic parallel gripper, its group and its controller'),
        DeclareLaunchArgument('model', description='The arm model, as nq_urdf names it (nq41, nq51, 57, ...)'),
        DeclareLaunchArgument('sensor', default_value='t', description='The end sensor: t, pg or 4h'),
        DeclareLaunchArgument('prefix', default_value='', description='Prefix of every link and joint name'),
        DeclareLaunchArgument('via', default_value='control',
                              description='control: nq_hardware under ros2_control; driver: nq_driver'),
        DeclareLaunchArgument('rviz', default_value='false', description='true: RViz with the MotionPlanning display'),
        DeclareLaunchArgument('servo', default_value='false',
                              description='true: MoveIt Servo for the arm group, and servo_controller (inactive) '
                                          'it streams to (via:=control only)'),
        DeclareLaunchArgument('collision', default_value='none',
                              description="schematic: cylinders around each link's segment, not the arm's shape"),
        DeclareLaunchArgument('collision_radius', default_value='0.05',
                              description='Radius of the schematic cylinders, metres'),
    ] + [DeclareLaunchArgument(name, default_value='', description=text) for name, text in CONNECTION] + [
        OpaqueFunction(function=_nodes),
    ])
