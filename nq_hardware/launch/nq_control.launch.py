"""The arm under ros2_control: its description with the <ros2_control> block, robot_state_publisher,
controller_manager's ros2_control_node with controllers made for the description's joints, and the
controllers' spawners.

    ros2 launch nq_hardware nq_control.launch.py arm_ip:=<controller> model:=<model> [sensor:=t] [prefix:=]
        [gripper:=false]
    ros2 launch nq_hardware nq_control.launch.py model:=<model> sim:=true     (the simulated controller, no arm)
    ros2 launch nq_hardware nq_control.launch.py description:=<urdf file>     (several arms, each its block)

Only one client drives an arm: stop nq_driver before launching this.
"""
import ipaddress
import os
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import yaml
from ament_index_python.packages import get_package_prefix, get_package_share_directory
from launch import LaunchDescription
from launch.actions import DeclareLaunchArgument, OpaqueFunction, RegisterEventHandler
from launch.event_handlers import OnProcessExit
from launch.substitutions import LaunchConfiguration
from launch_ros.actions import Node
from launch_ros.parameter_descriptions import ParameterValue

sys.path.insert(0, os.path.join(get_package_share_directory('nq_description'), 'launch'))
from simulated_controller import refused, simulated_controller  # noqa: E402 (found through the path above)

BROADCASTER = 'joint_state_broadcaster'
TRAJECTORY = 'joint_trajectory_controller'
GRIPPER = 'gripper_controller'
FORCE = 'ft_sensor_broadcaster'
GPIO = 'gpio_controller'
# The arm's own commands (the services of docs/ros2_control.md) take the description's arm_request block: no GPIO
# controller claims it.
REQUESTS, COMMANDS = 'arm_request', 'arm_commands'
# The gripper's finger joint, as nq_urdf --gripper names it (after the arm's prefix).
GRIPPER_JOINT = 'gripper_finger_joint'
# What the description's <ros2_control> blocks name their plugin.
PLUGIN = 'nq_hardware/NqSystem'
# Hardware parameters passed through to the description as given; an empty one is left out, so
# the plugin's default holds (udp_ip: this computer's address on the connection to the arm).
HARDWARE_ARGUMENTS = [
    ('arm_ip', '', "The controller's IPv4 address"),
    ('tcp_port', '8080', "The controller's command port (1 to 65535)"),
    ('udp_ip', '', "This computer's address the arm pushes its state to; empty: the one it reaches the arm from"),
    ('udp_port', '8089', "This computer's UDP port for the arm's pushed state (1 to 65535)"),
    ('udp_cycle', '5', "The push cycle in ms, a multiple of 5 from 5 to 1000"),
    ('connect_timeout', '10', 'Seconds configure keeps trying to reach the controller (0 to 600)'),
]
# The ranges the plugin takes: a value outside stops the launch before anything starts.
RANGES = {'tcp_port': (1, 65535, 1), 'udp_port': (1, 65535, 1), 'udp_cycle': (5, 1000, 5),
          'connect_timeout': (0, 600, 1)}


def check(values):
    """Refuses, naming it, a hardware argument the plugin would refuse."""
    for name in ('arm_ip', 'udp_ip'):
        text = values[name]
        if text or name == 'arm_ip':
            try:
                ipaddress.IPv4Address(text)
            except ValueError:
                raise refused(name, text, 'a dotted IPv4 address') from None
    for name, (first, last, step) in RANGES.items():
        text = values[name]
        if text == '':
            continue
        value = int(text) if text.isdigit() else -1
        if not first <= value <= last or (value - first) % step:
            raise refused(name, text, f'a multiple of {step} from {first} to {last}' if step > 1
                          else f'an integer from {first} to {last}')


# Several arms' descriptions with inline shapes stay far below this.
DESCRIPTION_LIMIT = 16 * 1024 * 1024


def read_description(path):
    """The text of a description file. Only a regular file is read, and only up to DESCRIPTION_LIMIT:
    /dev/zero, a FIFO or a device would be read without end."""
    try:
        # Non-blocking: opening a FIFO does not wait for a writer.
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except OSError as e:
        raise refused('description', path, e.strerror) from None
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise refused('description', path, 'not a regular file')
    with os.fdopen(fd, 'rb') as f:
        data = f.read(DESCRIPTION_LIMIT + 1)
    if len(data) > DESCRIPTION_LIMIT:
        raise refused('description', path, f'larger than {DESCRIPTION_LIMIT >> 20} MiB')
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        raise refused('description', path, 'not UTF-8 text') from None


def arguments():
    declared = [DeclareLaunchArgument(name, default_value=default, description=text)
                for name, default, text in HARDWARE_ARGUMENTS]
    return declared + [
        DeclareLaunchArgument('model', default_value='', description='The arm model, as nq_urdf names it (nq41, ...)'),
        DeclareLaunchArgument('sensor', default_value='t', description='The end sensor: t, pg or 4h'),
        DeclareLaunchArgument('prefix', default_value='', description='Prefix of every link and joint name'),
        DeclareLaunchArgument('sim', default_value='false',
                              description='true: start the simulated controller on free loopback ports and drive it'),
        DeclareLaunchArgument('sim_options', default_value='',
                              description="More of sim_controller's options with sim:=true (--record FILE, "
                                          '--gripper-object N)'),
        DeclareLaunchArgument('gripper', default_value='false',
                              description="true: the description carries the schematic parallel gripper on the flange"),
        DeclareLaunchArgument('description', default_value='',
                              description='A URDF file with a <ros2_control> block per arm, instead of model'),
    ]


def description_command(values):
    """nq_urdf's arguments for the model, prefix and hardware parameters of values."""
    program = os.path.join(get_package_prefix('nq_description'), 'lib', 'nq_description', 'nq_urdf')
    command = [program, '--model', values['model'], '--sensor', values['sensor'], '--prefix', values['prefix']]
    if values['gripper'] == 'true':
        command.append('--gripper')
    for name, _, _ in HARDWARE_ARGUMENTS:
        if values[name] != '':
            command += ['--param', f'{name}={values[name]}']
    return command


class Arm:
    """One <ros2_control> block of this plugin: its arm joints, gripper joint, force-torque sensor and GPIOs."""

    def __init__(self, block):
        self.name = block.get('name')
        joints = [j.get('name') for j in block.findall('joint')]
        self.joints = [j for j in joints if not j.endswith(GRIPPER_JOINT)]
        self.gripper = next((j for j in joints if j.endswith(GRIPPER_JOINT)), None)
        sensor = block.find('sensor')
        self.sensor = sensor.get('name') if sensor is not None else None
        self.sensor_frame = next((p.text.strip() for p in sensor.findall('param') if p.get('name') == 'frame_id'),
                                 None) if sensor is not None else None
        # GPIO name: (command interfaces, state interfaces).
        self.gpios = {g.get('name'): ([c.get('name') for c in g.findall('command_interface')],
                                      [s.get('name') for s in g.findall('state_interface')])
                      for g in block.findall('gpio')}


def arms(urdf):
    """Every <ros2_control> block of this plugin in the description."""
    found = []
    for block in ElementTree.fromstring(urdf).iter('ros2_control'):
        hardware = block.find('hardware')
        plugin = hardware.findtext('plugin', '').strip() if hardware is not None else ''
        if plugin == PLUGIN:
            found.append(Arm(block))
    return found


def installed(package):
    try:
        get_package_prefix(package)
        return True
    except LookupError:
        return False


def device_controllers(arm, prefix, gripper_type, gpio_type):
    """(manager entry, parameters) per controller of the arm's devices: the gripper's action, the force-torque
    broadcaster and the GPIOs' commands, where the description has them; each named with prefix (the arm's, where
    there are several arms)."""
    # The description names the arm's GPIOs <arm prefix>controller_io, ...: the controller takes the kind.
    named = arm.name[:-len('nq_system')] if arm.name.endswith('nq_system') else ''
    out = {}
    if arm.gripper:
        out[prefix + GRIPPER] = (gripper_type, {
            'joint': arm.gripper,
            # A grasp that an object stops is a grasp done.
            'allow_stalling': True,
            'goal_tolerance': 0.002,
        })
    if arm.sensor:
        out[prefix + FORCE] = ('force_torque_sensor_broadcaster/ForceTorqueSensorBroadcaster', {
            'sensor_name': arm.sensor, 'frame_id': arm.sensor_frame or arm.sensor})
    gpios = {g: interfaces for g, interfaces in arm.gpios.items() if g != named + REQUESTS}
    if len(gpios) < len(arm.gpios):
        out[prefix + COMMANDS] = ('nq_hardware/ArmCommandController', {'prefix': named})
    commanded = {g: c for g, (c, _) in gpios.items() if c}
    if gpio_type == 'gpio_controllers/GpioCommandController':
        if gpios:
            out[prefix + GPIO] = (gpio_type, {
                'gpios': list(gpios),
                'command_interfaces': {g: {'interfaces': c} for g, c in commanded.items()},
                'state_interfaces': {g: {'interfaces': s} for g, (_, s) in gpios.items() if s},
            })
    else:
        # One forwarding controller per GPIO: it takes a Float64MultiArray of its command interfaces' values.
        for gpio, commands in commanded.items():
            short = gpio[len(named):] if gpio.startswith(named) else gpio
            out[prefix + short + '_controller'] = (gpio_type, {'joint': gpio, 'interface_names': commands})
    return out


def controllers(urdf, template):
    """The controllers' parameters for the description: per arm a joint_state_broadcaster and a trajectory
    controller of its joints, named with the arm's prefix when there are several. (An arm whose component fails
    takes its own broadcaster down with it, where controller_manager deactivates a failed component's
    controllers: the other arms' states go on.)"""
    found = arms(urdf)
    if not found:
        raise RuntimeError(f'the description has no <ros2_control> block with plugin {PLUGIN}')
    manager = dict(template['controller_manager']['ros__parameters'])
    trajectory = manager.pop(TRAJECTORY)
    broadcaster = manager.pop(BROADCASTER)
    settings = template[TRAJECTORY]['ros__parameters']
    # Jazzy's ros2_controllers has a parallel gripper's action and a GPIO command controller; Humble's the
    # single-joint gripper action and the forwarding controllers.
    jazzy = installed('parallel_gripper_controller') and installed('gpio_controllers')
    gripper_type = ('parallel_gripper_action_controller/GripperActionController' if jazzy
                    else 'position_controllers/GripperActionController')
    gpio_type = ('gpio_controllers/GpioCommandController' if jazzy
                 else 'forward_command_controller/MultiInterfaceForwardCommandController')
    out = {}
    for arm in found:
        block, joints = arm.name, arm.joints
        name, states, prefix = TRAJECTORY, BROADCASTER, ''
        if len(found) > 1:
            # nq_urdf names an arm's block <prefix>nq_system.
            prefix = block[:-len('nq_system')] if block.endswith('nq_system') else ''
            prefix = prefix or f'{block}_'
            name, states = prefix + TRAJECTORY, prefix + BROADCASTER
            shown = joints + ([arm.gripper] if arm.gripper else [])
            out[states] = {'ros__parameters': {'joints': shown, 'interfaces': ['position', 'velocity']}}
        for controller, (kind, parameters) in device_controllers(arm, prefix, gripper_type, gpio_type).items():
            manager[controller] = {'type': kind}
            out[controller] = {'ros__parameters': parameters}
        manager[states] = dict(broadcaster)
        manager[name] = dict(trajectory)
        parameters = dict(settings)
        parameters['joints'] = joints
        tolerances = dict(settings['constraints'])
        per_joint = tolerances.pop('joint')
        tolerances.update({j: dict(per_joint) for j in joints})
        parameters['constraints'] = tolerances
        out[name] = {'ros__parameters': parameters}
    return dict({'controller_manager': {'ros__parameters': manager}}, **out)


class _NoAliases(yaml.SafeDumper):
    """rcl's parameter-file parser refuses YAML aliases: every repeated value is written out."""

    def ignore_aliases(self, data):
        return True


def simulated(values):
    """The simulated controller for the model, on free loopback ports, and values pointed at it."""
    if values['description']:
        raise refused('sim', 'true', 'not with description:= (it simulates the one arm of model:=)')
    installed = os.path.join(get_package_share_directory('nq_description'), 'urdf',
                             f"{values['model']}_{values['sensor']}.urdf")
    if not values['model'] or not os.path.isfile(installed):
        raise refused('model', values['model'], 'a model nq_urdf describes (nq41, nq51, ...)')
    with open(installed, encoding='utf-8') as f:
        joints = sum(1 for j in ElementTree.fromstring(f.read()).iter('joint') if j.get('type') == 'revolute')
    started, tcp_port, udp_port = simulated_controller(joints, values['arm_ip'], values['sim_options'],
                                                       gripper=values['gripper'] == 'true')
    values.update(arm_ip='127.0.0.1', udp_ip='127.0.0.1', tcp_port=str(tcp_port), udp_port=str(udp_port))
    return started


def _manager_ended(event, context):
    # Its spawners would wait for it for ever, and nothing controls the arm: the launch ends, saying why.
    if context.is_shutdown:
        return None
    raise RuntimeError(f'ros2_control_node ended (exit status {event.returncode}): nothing controls the arm, so '
                       'the launch stops')


def launch_setup(context):
    values = {name: LaunchConfiguration(name).perform(context)
              for name in [a[0] for a in HARDWARE_ARGUMENTS] + ['model', 'sensor', 'prefix', 'gripper', 'sim',
                                                                'sim_options', 'description']}
    for name in ('gripper', 'sim'):
        if values[name] not in ('true', 'false'):
            raise refused(name, values[name], 'true or false')
    if values['sim_options'] and values['sim'] != 'true':
        raise refused('sim_options', values['sim_options'], 'only with sim:=true')
    started = simulated(values) if values['sim'] == 'true' else []
    if values['description']:
        urdf = read_description(values['description'])
    elif not values['arm_ip'] or not values['model']:
        raise RuntimeError('give arm_ip:=<controller> and model:=<model>, model:=<model> sim:=true, or '
                           'description:=<urdf file>')
    else:
        check(values)
        model, sensor = values['model'], values['sensor']
        installed = os.path.join(get_package_share_directory('nq_description'), 'urdf', f'{model}_{sensor}.urdf')
        if not os.path.isfile(installed):
            raise RuntimeError(f'model:={model} sensor:={sensor}: no description {installed}')
        done = subprocess.run(description_command(values), capture_output=True, text=True, check=False)
        if done.returncode != 0:
            # Model, sensor and the hardware parameters are known good: what is left is the prefix.
            raise RuntimeError(f"prefix:={values['prefix']} is refused: {done.stderr.strip()}")
        urdf = done.stdout
    template_path = os.path.join(get_package_share_directory('nq_hardware'), 'config', 'nq_controllers.yaml')
    with open(template_path, encoding='utf-8') as f:
        made = controllers(urdf, yaml.safe_load(f))
    with tempfile.NamedTemporaryFile('w', prefix='nq_controllers_', suffix='.yaml', delete=False) as f:
        yaml.dump(made, f, Dumper=_NoAliases)
        controllers_file = f.name

    def spawner(controller):
        return Node(package='controller_manager', executable='spawner',
                    arguments=[controller, '-c', '/controller_manager'], output='screen')

    # The broadcasters first: a trajectory controller starts from the state they publish.
    named = made['controller_manager']['ros__parameters']
    spawned = sorted((c for c in named if isinstance(named[c], dict)), key=lambda c: not c.endswith(BROADCASTER))
    # The description comes from robot_state_publisher's topic, as controller_manager prefers.
    manager = Node(package='controller_manager', executable='ros2_control_node', parameters=[controllers_file],
                   remappings=[('~/robot_description', '/robot_description')], output='screen')
    return started + [
        Node(package='robot_state_publisher', executable='robot_state_publisher',
             parameters=[{'robot_description': ParameterValue(urdf, value_type=str)}], output='screen'),
        manager, RegisterEventHandler(OnProcessExit(target_action=manager, on_exit=_manager_ended)),
    ] + [spawner(c) for c in spawned]


def generate_launch_description():
    return LaunchDescription(arguments() + [OpaqueFunction(function=launch_setup)])
