"""nq_control.launch.py through real `ros2 launch`, against simulated controllers on ports of their own: each
documented argument set (a model, a prefix, a description file of two arms, the ports) brings both controllers
up active on components with the parameters given; the recovery of docs/ros2_control.md, as written, brings a
restarted controller back; Ctrl-C ends the launch with status 0 and every node; what the plugin cannot honour
stops the launch at once with one line naming the argument; start and stop say no ERROR or WARN."""
import os
import re
import signal
import socket
import xml.etree.ElementTree as ElementTree

import pytest
import yaml
from ament_index_python.packages import get_package_share_directory

from launch_rows import (  # noqa: F401  (row is a fixture)
    SET_BY_THE_LAUNCH, SIMULATOR_REFUSES, ends_with_the_simulator,
    free_port, our_lines, refused_in_one_line, row, shown_arguments, stopped_cleanly, undeclared_dependencies)
from rviz_view import (  # noqa: F401  (screen is a fixture)
    orbit_view, published_description, screen, segment_middles, wait_for_arm)

LAUNCH = ('nq_hardware', 'nq_control.launch.py')
# An arm's controllers, in the order they are spawned.
CONTROLLERS = ['joint_state_broadcaster', 'joint_trajectory_controller']
# Jazzy's controller_manager (ros2_control 4): a component that fails takes the controllers that use it down with
# it, and a first activation that fails ends ros2_control_node; Humble's leaves both running.
JAZZY_MANAGER = int(ElementTree.parse(os.path.join(get_package_share_directory('controller_manager'), 'package.xml'))
                    .getroot().findtext('version').split('.')[0]) >= 4
# The controllers of the arm's sensor and I/O, which every description's block has, and with the gripper its
# action's: on each distribution's ros2_controllers.
IO_CONTROLLERS = ['gpio_controller'] if JAZZY_MANAGER else ['controller_io_controller', 'tool_io_controller',
                                                            'arm_status_controller']
ARM_DEVICE_CONTROLLERS = ['ft_sensor_broadcaster', 'arm_commands'] + IO_CONTROLLERS
DEVICE_CONTROLLERS = ['gripper_controller'] + ARM_DEVICE_CONTROLLERS
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'examples', 'ros2',
                       'follow_joint_trajectory.py')


def activated(launched, controllers, timeout=120):
    """Whether the spawners said each controller is active (their last line)."""
    return all(launched.wait_for(rf'Configured and activated .*{c}\b', timeout) for c in controllers)


def controller_states(row):
    _, out = row.ros2('control', 'list_controllers')
    return dict(re.findall(r'^(\S+)\s+\S+\s+(active|inactive|unconfigured|finalized)\s*$', out, re.MULTILINE))


def component_states(row):
    _, out = row.ros2('control', 'list_hardware_components')
    return dict(re.findall(r'^\s*name: (\S+)$.*?^\s*state: id=\d+ label=(\w+)$', out, re.MULTILINE | re.DOTALL))


def hardware_parameters(row):
    """Each component's <param>s, from the description robot_state_publisher holds."""
    out = row.about_node('param', 'get', '/robot_state_publisher', 'robot_description')
    urdf = out[out.index('<'):out.rindex('>') + 1]
    return {block.get('name'): {p.get('name'): p.text for p in block.find('hardware').findall('param')}
            for block in ElementTree.fromstring(urdf).iter('ros2_control')}


def joint_state(row, prefixes=('',)):
    """/joint_states by joint name, gathered until every arm (each its own broadcaster) has published."""
    joints = {}
    for _ in range(20):
        _, out = row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=60)
        state = yaml.safe_load(out.split('\n---')[0])
        joints.update(zip(state['name'], state['position']))
        if all(any(name.startswith(prefix + 'joint') for name in joints) for prefix in prefixes):
            break
    return joints


def cell(row, arms, path):
    """docs/ros2_control.md's two-arm recipe: each arm's description by the installed nq_urdf, joined under one
    robot; arms: (prefix, model, controller port, push port)."""
    _, prefix = row.ros2('pkg', 'prefix', 'nq_description')
    nq_urdf = os.path.join(prefix.strip(), 'lib', 'nq_description', 'nq_urdf')
    robot = ElementTree.Element('robot', name='cell')
    ElementTree.SubElement(robot, 'link', name='world')
    for i, (prefix, model, tcp_port, udp_port) in enumerate(arms):
        # A push every 20 ms: two simulated arms and their stacks on two loaded cores starved a 5 ms push past its
        # freshness window (299 ms), and Jazzy's manager then took that arm's controllers down.
        _, text = row.run(nq_urdf, '--model', model, '--prefix', prefix, '--param', 'arm_ip=127.0.0.1',
                          '--param', f'tcp_port={tcp_port}', '--param', f'udp_port={udp_port}',
                          '--param', 'udp_cycle=20')
        robot.extend(list(ElementTree.fromstring(text)))
        fixed = ElementTree.SubElement(robot, 'joint', name=f'world_{prefix}', type='fixed')
        ElementTree.SubElement(fixed, 'parent', link='world')
        ElementTree.SubElement(fixed, 'child', link=f'{prefix}base_link')
        ElementTree.SubElement(fixed, 'origin', xyz=f'0 {i} 0', rpy='0 0 0')
    path.write_text(ElementTree.tostring(robot, encoding='unicode'))
    return str(path)


# (arms: (sim joints, prefix, model), arguments besides the ports (None: a description file of the arms),
#  hardware parameters expected besides the ports)
SETS = {
    'Nq41': ([(6, '', 'nq41')], ['arm_ip:=127.0.0.1', 'model:=nq41'], {'udp_cycle': '5', 'connect_timeout': '10'}),
    'PrefixSevenJoints': ([(7, 'left_', 'nq51')],
                          ['arm_ip:=127.0.0.1', 'model:=nq51', 'prefix:=left_', 'udp_cycle:=10',
                           'connect_timeout:=20'], {'udp_cycle': '10', 'connect_timeout': '20'}),
    'TwoArmsDescriptionFile': ([(6, 'left_', 'nq41'), (7, 'right_', 'nq51')], None, {}),
}


def test_two_arms_in_rviz_as_the_recipe_shows_them_and_ctrl_c_ends_it(row, screen, tmp_path):
    arms = [('left_', 'nq41', 6), ('right_', 'nq51', 7)]
    sims = [row.simulator(joints) for _, _, joints in arms]
    described = [(prefix, model, sim.port, free_port()) for (prefix, model, _), sim in zip(arms, sims)]
    launched = row.launch(*LAUNCH, f'description:={cell(row, described, tmp_path / "cell.urdf")}')
    assert activated(launched, [f'{prefix}{c}' for prefix, _, _ in arms for c in CONTROLLERS]), launched.output.text
    _, prefix = row.ros2('pkg', 'prefix', 'nq_description')
    view_file = os.path.join(prefix.strip(), 'share', 'nq_description', 'rviz', 'nq.rviz')
    rviz = row.start(['ros2', 'run', 'rviz2', 'rviz2', '-d', view_file, '-f', 'world'])
    # Both arms where their joints stand, each where the cell places it. Each arm's broadcaster publishes its own
    # joints: the states are gathered until both arms' are in. They are read again while the arms are not yet
    # drawn there (a state read before an arm's first push holds no position of it yet).
    urdf = published_description(row)
    for _ in range(3):
        joints = joint_state(row, [prefix for prefix, _, _ in arms])
        found, _ = wait_for_arm(screen, orbit_view(view_file), segment_middles(urdf, 'world', joints), timeout=40)
        if found >= 0.8:
            break
    assert found >= 0.8, (found, rviz.output.text)
    status, left = stopped_cleanly(rviz, group=True)
    assert status == 0 and not left, (status, left, rviz.output.text)
    assert our_lines(rviz.output.text, 'ERROR') == [] and our_lines(rviz.output.text, 'WARN') == [], rviz.output.text
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)


@pytest.mark.parametrize('name', SETS)
def test_argument_set_brings_both_controllers_up_and_ctrl_c_ends_everything(row, name, tmp_path):
    arms, arguments, expected = SETS[name]
    sims = [row.simulator(joints) for joints, _, _ in arms]
    ports = [(s.port, free_port()) for s in sims]
    if arguments is None:
        described = [(prefix, model, tcp, udp) for (_, prefix, model), (tcp, udp) in zip(arms, ports)]
        arguments = [f'description:={cell(row, described, tmp_path / "cell.urdf")}']
        # Each arm its own controllers: one arm's failure takes nothing of the other's down.
        controllers = [f'{prefix}{c}' for _, prefix, _ in arms for c in CONTROLLERS + ARM_DEVICE_CONTROLLERS]
    else:
        arguments = arguments + [f'tcp_port:={ports[0][0]}', f'udp_port:={ports[0][1]}']
        controllers = CONTROLLERS + ARM_DEVICE_CONTROLLERS
    launched = row.launch(*LAUNCH, *arguments)
    assert activated(launched, controllers), launched.output.text

    assert controller_states(row) == dict.fromkeys(controllers, 'active'), launched.output.text
    components = [f'{prefix}nq_system' for _, prefix, _ in arms]
    assert component_states(row) == dict.fromkeys(components, 'active'), launched.output.text
    parameters = hardware_parameters(row)
    for component, (tcp_port, udp_port) in zip(components, ports):
        given = parameters[component]
        assert (given['arm_ip'], given['tcp_port'], given['udp_port']) == ('127.0.0.1', str(tcp_port), str(udp_port))
        assert {k: given[k] for k in expected} == expected
    names = joint_state(row, [prefix for _, prefix, _ in arms])
    for joints, prefix, _ in arms:
        # joint_state_broadcaster keeps an order of its own.
        assert sorted(n for n in names if n.startswith(prefix + 'joint')) == [f'{prefix}joint{k}' for k in
                                                                              range(1, joints + 1)]
    # The arm's own commands, called as docs/ros2_control.md calls them: each arm's.
    for _, prefix, _ in arms:
        served = f"/{prefix if len(arms) > 1 else ''}arm_commands"
        _, out = row.ros2('service', 'call', f'{served}/clear_errors', 'std_srvs/srv/Trigger')
        assert 'success=True' in out, out
        _, out = row.ros2('service', 'call', f'{served}/set_tool_frame', 'nq_control_msgs/srv/SetToolFrame',
                          '{name: NoSuchTool}')
        assert 'success=False' in out and 'NoSuchTool' in out, out

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log


def test_a_goal_then_the_documented_recovery_after_the_controller_restarted(row):
    """README's quick start and docs/ros2_control.md's recovery, as written; the Python example plays a goal before
    and after."""
    sim = row.simulator()
    udp_port = free_port()
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', 'model:=nq41', f'tcp_port:={sim.port}',
                          f'udp_port:={udp_port}', 'connect_timeout:=5')
    assert activated(launched, CONTROLLERS), launched.output.text

    def goal_moves_the_arm():
        before = joint_state(row)
        status, out = row.run('/usr/bin/python3', EXAMPLE, '--delta', '0.1', '--seconds', '2', timeout=120,
                              check=False)
        assert status == 0 and 'goal succeeded' in out, out
        after = joint_state(row)
        assert all(abs(after[j] - before[j] - 0.1) < 0.01 for j in before), (before, after)

    goal_moves_the_arm()
    sim.stop()
    assert launched.wait_for(r'nq_system stops streaming, closes its connection and is unconfigured', 60), \
        launched.output.text
    if JAZZY_MANAGER:
        assert controller_states(row) == dict.fromkeys(CONTROLLERS + ARM_DEVICE_CONTROLLERS, 'inactive')
    # Asked while the controller is still down, activation is refused, as the docs say.
    row.ros2('control', 'set_hardware_component_state', 'nq_system', 'inactive')
    if not JAZZY_MANAGER:
        row.ros2('control', 'switch_controllers', '--deactivate', 'joint_trajectory_controller')
    status, out = row.ros2('control', 'set_hardware_component_state', 'nq_system', 'active', check=False)
    assert status != 0, out

    sim = row.simulator(port=sim.port)
    # "refused until connected: ask again"
    for _ in range(30):
        status, out = row.ros2('control', 'set_hardware_component_state', 'nq_system', 'active', check=False)
        if status == 0:
            break
    assert status == 0, out
    row.ros2('control', 'switch_controllers', '--activate',
             *(CONTROLLERS + ARM_DEVICE_CONTROLLERS if JAZZY_MANAGER else CONTROLLERS[1:]))
    goal_moves_the_arm()
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)


def test_an_absent_controller_leaves_the_node_without_services_and_ctrl_c_ends_it(row):
    """docs/ros2_control.md, start order: activation fails after connect_timeout; ros2_control_node runs on
    (Humble) or ends, and the launch with it, saying why (Jazzy)."""
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', 'model:=nq41', f'tcp_port:={free_port(socket.SOCK_STREAM)}',
                          f'udp_port:={free_port()}', 'connect_timeout:=2')
    assert launched.wait_for(r'nq_system: not connected to the arm at 127\.0\.0\.1 .*: not activated', 120), \
        launched.output.text
    if JAZZY_MANAGER:
        assert launched.wait_for(r'Failed to set the initial state of the component : nq_system to active', 60), \
            launched.output.text
        status = launched.wait(60)
        launched.output.join()
        log = launched.output.text
        assert status not in (0, None) and 'ros2_control_node ended (exit status -6)' in log, log
        assert not launched.left(), log
        return
    # Asked, controller_manager never answers: the command line waits for its service, saying so every 10 s.
    asking = row.start(['ros2', 'control', 'list_controllers'])
    assert asking.wait_for(r'waiting for service /controller_manager/list_controllers', 60, times=2), \
        asking.output.text
    asking.kill()
    assert any(name.startswith('ros2_control') for _, name in launched.left()), launched.left()
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)


GRIPPER_GOAL = (('control_msgs/action/ParallelGripperCommand',
                 '{command: {name: [gripper_finger_joint], position: [0.02]}}') if JAZZY_MANAGER else
                ('control_msgs/action/GripperCommand', '{command: {position: 0.02}}'))


def test_sim_runs_the_whole_arm_with_no_arm_and_ctrl_c_leaves_no_simulator(row):
    """sim:=true gripper:=true: the simulated controller on ports the launch picks; every interface listed, the
    force-torque sensor's wrench in tool0, a gripper goal through the command line succeeds."""
    launched = row.launch(*LAUNCH, 'model:=nq41', 'sim:=true', 'gripper:=true')
    assert activated(launched, CONTROLLERS + DEVICE_CONTROLLERS), launched.output.text
    _, listed = row.ros2('control', 'list_hardware_interfaces')
    for name in ('ft_sensor/force.z', 'gripper_finger_joint/position', 'controller_io/digital_output_1',
                 'controller_io/digital_input_1', 'tool_io/digital_output_1', 'arm_status/clear_errors',
                 'arm_status/error_1', 'joint1/current'):
        assert name in listed, listed
    _, out = row.ros2('topic', 'echo', '--once', '/ft_sensor_broadcaster/wrench', 'geometry_msgs/msg/WrenchStamped',
                      timeout=60)
    wrench = yaml.safe_load(out.split('\n---')[0])
    # The simulator's six-axis sensor reads 10.25 N along z until told otherwise.
    assert wrench['header']['frame_id'] == 'tool0' and abs(wrench['wrench']['force']['z'] - 10.25) < 1e-3, wrench
    status, out = row.ros2('action', 'send_goal', '/gripper_controller/gripper_cmd', *GRIPPER_GOAL, timeout=120,
                           check=False)
    assert status == 0 and 'SUCCEEDED' in out, out
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)
    assert not any('sim_controller' in name for _, name in left)
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log


def test_a_manager_that_dies_ends_the_launch_saying_so(row):
    """ros2_control_node killed (a plugin's crash, the OOM killer) under sim:=true: the launch ends by itself, not
    with status 0, naming it, and leaves nothing running (no spawner waiting for it, no simulator)."""
    launched = row.launch(*LAUNCH, 'model:=nq41', 'sim:=true')
    assert activated(launched, CONTROLLERS), launched.output.text
    managers = [pid for pid, name in launched.left() if name.startswith('ros2_control')]
    assert len(managers) == 1, launched.left()
    os.kill(managers[0], signal.SIGKILL)
    status = launched.wait(60)
    launched.output.join()
    log = launched.output.text
    assert status not in (0, None), log
    assert 'ros2_control_node ended (exit status -9): nothing controls the arm' in log, log
    assert not launched.left(), log


# (arguments, what the one ERROR line says)
REFUSED = {
    'SimWithArmIp': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sim:=true'], 'arm_ip:=127.0.0.1 is refused'),
    'SimNeither': (['model:=nq41', 'sim:=yes'], 'sim:=yes is refused: true or false'),
    'GripperNeither': (['arm_ip:=127.0.0.1', 'model:=nq41', 'gripper:=1'], 'gripper:=1 is refused: true or false'),
    'NoArmIp': (['model:=nq41'], 'arm_ip:=<controller>'),
    'ArmIpNoAddress': (['arm_ip:=10.0.0', 'model:=nq41'], 'arm_ip:=10.0.0 is refused'),
    'UnknownModel': (['arm_ip:=127.0.0.1', 'model:=nq99'], 'model:=nq99'),
    'UnknownSensor': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sensor:=x'], 'sensor:=x'),
    'PrefixNoName': (['arm_ip:=127.0.0.1', 'model:=nq41', 'prefix:=/left'], 'prefix:=/left is refused'),
    'TcpPortZero': (['arm_ip:=127.0.0.1', 'model:=nq41', 'tcp_port:=0'], 'tcp_port:=0 is refused: an integer from 1'),
    'UdpPortTooHigh': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_port:=65536'], 'udp_port:=65536 is refused'),
    'UdpCycleNotOfFive': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_cycle:=7'],
                          'udp_cycle:=7 is refused: a multiple of 5 from 5 to 1000'),
    'ConnectTimeoutTooLong': (['arm_ip:=127.0.0.1', 'model:=nq41', 'connect_timeout:=601'],
                              'connect_timeout:=601 is refused'),
    'NoDescriptionFile': (['description:=/nonexistent/cell.urdf'], 'description:=/nonexistent/cell.urdf is refused'),
    # Read, these would never end.
    'DescriptionDevice': (['description:=/dev/zero'], 'description:=/dev/zero is refused: not a regular file'),
    'DescriptionFolder': (['description:=/'], 'description:=/ is refused: not a regular file'),
}


@pytest.mark.parametrize('name', REFUSED)
def test_what_the_plugin_cannot_honour_stops_the_launch_in_one_line(row, name):
    arguments, says = REFUSED[name]
    refused_in_one_line(row, *LAUNCH, arguments, says)


@pytest.mark.parametrize('options', SET_BY_THE_LAUNCH)
def test_sim_options_may_not_move_the_simulator_from_where_the_arm_is_pointed(row, options):
    refused_in_one_line(row, *LAUNCH, ['model:=nq41', 'sim:=true', f'sim_options:={options}'],
                        f'sim_options:={options} is refused: {options.split()[0]} is set by the launch')


@pytest.mark.parametrize('name', SIMULATOR_REFUSES)
def test_a_simulator_that_will_not_serve_ends_the_launch(row, name):
    options, says = SIMULATOR_REFUSES[name]
    ends_with_the_simulator(row, *LAUNCH, ['model:=nq41', 'sim:=true', f'sim_options:={options}'], says)


def test_show_args_lists_the_ranges_the_plugin_takes(row):
    shown = shown_arguments(row, *LAUNCH)
    for name, allowed in (('tcp_port', '1 to 65535'), ('udp_port', '1 to 65535'),
                          ('udp_cycle', 'a multiple of 5 from 5 to 1000'), ('connect_timeout', '0 to 600')):
        assert allowed in shown[name], shown


def test_what_the_launch_file_imports_and_starts_is_a_dependency():
    assert undeclared_dependencies(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), LAUNCH[1]) == set()
