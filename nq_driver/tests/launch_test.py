"""nq_driver.launch.py through real `ros2 launch`, against the simulated controller on a port of its own: each
documented argument set starts the driver with its parameters and it publishes /joint_states; Ctrl-C ends the
launch with status 0 and every node it started; what the driver cannot honour stops the launch at once with
one line naming the argument; start and stop say no ERROR or WARN but what the row expects."""
import os

import pytest
import yaml
from ament_index_python.packages import get_package_share_directory

from launch_rows import (  # noqa: F401  (row is a fixture)
    SET_BY_THE_LAUNCH, SIMULATOR_REFUSES, ends_with_the_simulator, free_port, our_lines, refused_in_one_line, row,
    shown_arguments, stopped_cleanly, undeclared_dependencies)
from rviz_view import (  # noqa: F401  (screen is a fixture)
    joint_positions, orbit_view, published_description, screen, segment_middles, wait_for_arm)

LAUNCH = ('nq_driver', 'nq_driver.launch.py')


def message(text):
    """The first message `ros2 topic echo --once` printed."""
    return yaml.safe_load(text.split('\n---')[0])


def driver_parameters(row):
    out = row.about_node('param', 'dump', '/nq_driver')
    return yaml.safe_load(out)['/nq_driver']['ros__parameters']


# (sim joints, arguments besides arm_ip, the ports and rviz:=false, parameters the driver has, first joint name,
#  the WARN lines expected)
SETS = {
    'Nq41': (6, ['model:=nq41'], {'arm_dof': 6, 'tf_prefix': '', 'expected_model': 'nq41_t', 'udp_cycle': 5},
             'joint1', []),
    'SevenJointsPrefixCycle': (7, ['model:=nq51', 'tf_prefix:=left_', 'udp_cycle:=10'],
                               {'arm_dof': 7, 'tf_prefix': 'left_', 'expected_model': 'nq51_t', 'udp_cycle': 10},
                               'left_joint1', []),
    # The simulated controller names sensor t: the driver says so, naming both.
    'AnotherSensor': (6, ['model:=nq41', 'sensor:=pg'], {'expected_model': 'nq41_pg'}, 'joint1',
                      ['The controller names arm model nq41_t, expected_model is nq41_pg']),
}


@pytest.mark.parametrize('name', SETS)
def test_argument_set_starts_the_driver_ready_and_ctrl_c_ends_everything(row, name):
    joints, arguments, expected, first_joint, warnings = SETS[name]
    sim = row.simulator(joints)
    udp_port = free_port()
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', f'tcp_port:={sim.port}', f'udp_port:={udp_port}',
                          'rviz:=false', *arguments)
    _, echoed = row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=120)
    state = message(echoed)
    assert len(state['name']) == joints and state['name'][0] == first_joint, state['name']

    parameters = driver_parameters(row)
    assert {k: parameters[k] for k in expected} == expected
    assert (parameters['tcp_port'], parameters['udp_port'], parameters['arm_ip']) == (sim.port, udp_port, '127.0.0.1')

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [], log
    warned = our_lines(log, 'WARN')
    assert len(warned) == len(warnings) and all(w in line for w, line in zip(warnings, warned)), log


@pytest.mark.parametrize('model,joints', [('nq41', 6), ('nq51', 7)])
def test_sim_drives_the_simulated_controller_with_no_arm_and_ctrl_c_leaves_no_simulator(row, model, joints):
    launched = row.launch(*LAUNCH, f'model:={model}', 'sim:=true', 'rviz:=false')
    _, echoed = row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=120)
    assert len(message(echoed)['name']) == joints
    parameters = driver_parameters(row)
    assert (parameters['arm_ip'], parameters['udp_ip'], parameters['expected_model']) == \
        ('127.0.0.1', '127.0.0.1', f'{model}_t')
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)
    assert any('sim_controller: stopped' in line for line in launched.output.text.splitlines()), launched.output.text
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log


def test_sim_a_linear_move_moves_the_joints(row):
    """The simulated controller computes its Cartesian moves as the arm does: a movel moves /joint_states."""
    launched = row.launch(*LAUNCH, 'model:=nq41', 'sim:=true', 'rviz:=false')
    before = joint_positions(row)
    # 5 cm along y from where the simulator starts its tool (0.3, 0, 0.3 m, pointing down: a half turn about x).
    move = ('{pose: {position: {x: 0.3, y: 0.05, z: 0.3}, orientation: {x: 1.0, y: 0.0, z: 0.0, w: 0.0}}, '
            'speed: 50, trajectory_connect: 0, block: true}')
    # Sent a few times: the first may go before the driver's subscription is matched; the rest end where it is.
    row.ros2('topic', 'pub', '-t', '3', '-r', '2', '/nq_driver/movel_cmd', 'tarvik_nq_ros_interfaces/msg/Movel',
             move, timeout=120)
    moved = None
    for _ in range(60):
        moved = joint_positions(row)
        if max(abs(moved[j] - before[j]) for j in before) > 0.05:
            break
    assert max(abs(moved[j] - before[j]) for j in before) > 0.05, (before, moved, launched.output.text)
    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)


# (arguments, what the one ERROR line says)
REFUSED = {
    'NoArmIp': (['model:=nq41'], 'give arm_ip:=<controller>, or sim:=true'),
    'SimAnotherModel': (['model:=57', 'sim:=true'], 'model:=57 sensor:=t is refused with sim:=true'),
    'SimWithArmIp': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sim:=true'], 'arm_ip:=127.0.0.1 is refused'),
    'SimOptionsWithoutSim': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sim_options:=--record x'],
                             'sim_options:=--record x is refused: only with sim:=true'),
    'UnknownModel': (['arm_ip:=127.0.0.1', 'model:=nq99'], 'model:=nq99'),
    'UnknownSensor': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sensor:=x'], 'sensor:=x'),
    'TcpPortZero': (['arm_ip:=127.0.0.1', 'model:=nq41', 'tcp_port:=0'], 'tcp_port:=0 is refused: an integer from 1'),
    'TcpPortTooHigh': (['arm_ip:=127.0.0.1', 'model:=nq41', 'tcp_port:=65536'], 'tcp_port:=65536 is refused'),
    'UdpPortNoNumber': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_port:=80a'], 'udp_port:=80a is refused'),
    'UdpCycleNotOfFive': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_cycle:=7'],
                          'udp_cycle:=7 is refused: a multiple of 5 from 5 to 1000'),
    'PrefixNoName': (['arm_ip:=127.0.0.1', 'model:=nq41', 'tf_prefix:=/left'], 'tf_prefix:=/left is refused'),
    'RvizNeither': (['arm_ip:=127.0.0.1', 'model:=nq41', 'rviz:=yes'], 'rviz:=yes is refused'),
    # The driver would wait for ever for a connection to what is no address.
    'ArmIpNoAddress': (['arm_ip:=1.2.3.4; rm -rf /', 'model:=nq41'],
                       'arm_ip:=1.2.3.4; rm -rf / is refused: a dotted IPv4 address'),
    'ArmIpHostName': (['arm_ip:=localhost', 'model:=nq41'], 'arm_ip:=localhost is refused: a dotted IPv4 address'),
    'UdpIpNoAddress': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_ip:=10.0.0'],
                       'udp_ip:=10.0.0 is refused: a dotted IPv4 address'),
}


@pytest.mark.parametrize('name', REFUSED)
def test_what_the_driver_cannot_honour_stops_the_launch_in_one_line(row, name):
    arguments, says = REFUSED[name]
    refused_in_one_line(row, *LAUNCH, arguments, says)


@pytest.mark.parametrize('options', SET_BY_THE_LAUNCH)
def test_sim_options_may_not_move_the_simulator_from_where_the_driver_is_pointed(row, options):
    option = options.split()[0]
    refused_in_one_line(row, *LAUNCH, ['model:=nq41', 'sim:=true', f'sim_options:={options}'],
                        f'sim_options:={options} is refused: {option} is set by the launch')


@pytest.mark.parametrize('name', SIMULATOR_REFUSES)
def test_a_simulator_that_will_not_serve_ends_the_launch(row, name):
    options, says = SIMULATOR_REFUSES[name]
    ends_with_the_simulator(row, *LAUNCH, ['model:=nq41', 'sim:=true', 'rviz:=false', f'sim_options:={options}'],
                            says)


def test_show_args_lists_the_connection_settings_with_the_ranges_the_driver_takes(row):
    shown = shown_arguments(row, *LAUNCH)
    assert set(shown) == {'arm_ip', 'model', 'sensor', 'tf_prefix', 'rviz', 'sim', 'sim_options', 'tcp_port',
                          'udp_ip', 'udp_port', 'udp_cycle'}, shown
    assert '1 to 65535' in shown['tcp_port'] and '1 to 65535' in shown['udp_port'], shown
    assert 'a multiple of 5 from 5 to 1000' in shown['udp_cycle'], shown


def test_ros2_run_with_the_installed_parameter_file(row):
    """docs/driver.md's `ros2 run` line; the ports after the file (values after it win) reach the row's simulator."""
    sim = row.simulator()
    _, prefix = row.ros2('pkg', 'prefix', 'nq_driver')
    parameters = f'{prefix.strip()}/share/nq_driver/config/nq_driver.yaml'
    ran = row.start(['ros2', 'run', 'nq_driver', 'nq_driver', '--ros-args', '--params-file', parameters,
                     '-p', 'arm_ip:=127.0.0.1', '-p', f'tcp_port:={sim.port}', '-p', f'udp_port:={free_port()}'])
    row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=120)
    status, left = stopped_cleanly(ran, group=True)
    assert status == 0 and not left, (status, left, ran.output.text)


def test_what_the_launch_file_imports_and_starts_is_a_dependency():
    assert undeclared_dependencies(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), LAUNCH[1]) == set()


# RViz as the launch file starts it by default: (arguments, the fixed frame's prefix).
VIEWS = {'Default': ([], ''), 'TfPrefix': (['tf_prefix:=left_'], 'left_')}


@pytest.mark.parametrize('name', VIEWS)
def test_rviz_draws_the_arm_where_its_joints_put_it_and_ctrl_c_ends_it(row, screen, name):
    arguments, prefix = VIEWS[name]
    sim = row.simulator()
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', f'tcp_port:={sim.port}', f'udp_port:={free_port()}',
                          'model:=nq41', *arguments)
    assert launched.wait_for(r'\[rviz2-\d+\]: process started', 120), launched.output.text
    # Where the simulator's arm stands, as the description draws it from the driver's joint states.
    points = segment_middles(published_description(row), f'{prefix}base_link', joint_positions(row))
    view = orbit_view(os.path.join(get_package_share_directory('nq_description'), 'rviz', 'nq.rviz'))
    found, _ = wait_for_arm(screen, view, points, timeout=120)
    assert found >= 0.8, (found, launched.output.text)

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, (status, left, launched.output.text)
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log
