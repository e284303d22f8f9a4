"""nq_moveit.launch.py through real `ros2 launch`, against the simulated controller on a port of its own: each
documented argument set (via:=control, via:=driver with a prefix, rviz:=false, the ports) starts move_group ready
to plan with the kinematics plugin the configuration names, which answers /compute_ik; docs/moveit.md's pose goal,
built against the sourced distribution (examples/ros2/pose_goal.cpp), plans, executes and ends within 1 mm; Ctrl-C
ends the launch with status 0 and every node; what cannot be honoured stops the launch at once with one line naming
the argument; start and stop say no ERROR or WARN of ours, and none of MoveIt's the configuration can avoid. The
gripper's rows: gripper_test.py."""
import os
import re
import time

import pytest
from ament_index_python.packages import get_package_share_directory

from launch_rows import (  # noqa: F401  (row is a fixture)
    SET_BY_THE_LAUNCH, SIMULATOR_REFUSES, ends_with_the_simulator,
    call, controllers_active, free_port, our_lines, refused_in_one_line, ros_node, row, shown_arguments,
    stopped_cleanly, undeclared_dependencies)
from rviz_view import (  # noqa: F401  (screen is a fixture)
    joint_positions, link_frames, orbit_view, published_description, screen, segment_middles, wait_for_arm)

LAUNCH = ('nq_moveit_config', 'nq_moveit.launch.py')
READY = r'You can start planning now!'


def ik_answers_near_its_seed(domain, prefix):
    """FK of a posture, then IK of that pose from a seed beside it: the plugin answers the posture itself."""
    from moveit_msgs.msg import MoveItErrorCodes
    from moveit_msgs.srv import GetPositionFK, GetPositionIK

    joints = [f'{prefix}joint{k}' for k in range(1, 7)]
    q = [0.3, -0.4, 0.9, 0.5, 0.7, -0.2]
    with ros_node(domain, 'ik_check') as (node, executor):
        fk = GetPositionFK.Request()
        fk.header.frame_id = f'{prefix}base_link'
        fk.fk_link_names = [f'{prefix}tool0']
        fk.robot_state.joint_state.name = joints
        fk.robot_state.joint_state.position = q
        at = call(node, executor, GetPositionFK, '/compute_fk', fk)
        assert at.error_code.val == MoveItErrorCodes.SUCCESS
        ik = GetPositionIK.Request()
        ik.ik_request.group_name = 'arm'
        ik.ik_request.pose_stamped = at.pose_stamped[0]
        ik.ik_request.robot_state.joint_state.name = joints
        ik.ik_request.robot_state.joint_state.position = [v + 0.05 for v in q]
        ik.ik_request.avoid_collisions = False
        ik.ik_request.timeout.sec = 1
        answer = call(node, executor, GetPositionIK, '/compute_ik', ik)
    assert answer.error_code.val == MoveItErrorCodes.SUCCESS
    solved = dict(zip(answer.solution.joint_state.name, answer.solution.joint_state.position))
    # Refined far below KDL's 1e-5.
    assert all(abs(solved[j] - v) < 1e-6 for j, v in zip(joints, q)), solved


# (arguments besides arm_ip, the ports and rviz:=false; the arm's prefix)
SETS = {
    'ViaControl': (['model:=nq41'], ''),
    'ViaDriverPrefixed': (['model:=nq41', 'via:=driver', 'prefix:=left_'], 'left_'),
}


@pytest.mark.parametrize('name', SETS)
def test_argument_set_starts_move_group_ready_to_plan_and_ctrl_c_ends_everything(row, name):
    arguments, prefix = SETS[name]
    sim = row.simulator()
    udp_port = free_port()
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', f'tcp_port:={sim.port}', f'udp_port:={udp_port}',
                          'rviz:=false', *arguments)
    assert launched.wait_for(READY, 180), launched.output.text
    # The plugin the configuration names, for this arm's chain.
    assert launched.wait_for(rf"group 'arm': nq_model 'nq41', nq_sensor 't', 6 joints from {prefix}base_link to "
                             rf'{prefix}tool0', 1), launched.output.text
    # The arm's driver reached the controller on the ports given.
    row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=120)
    ik_answers_near_its_seed(row.domain.id, prefix)
    if not prefix:
        assert controllers_active(launched, ['joint_trajectory_controller']), launched.output.text
        # Sanitized, it reports at exit what class_loader's plugin registrations keep: ROS 2's, not ours.
        quiet = {'ASAN_OPTIONS': os.environ.get('ASAN_OPTIONS', '') + ':detect_leaks=0'}
        status, out = row.run(os.environ['NQ_POSE_GOAL'], timeout=240, check=False, env=quiet)
        assert status == 0 and re.search(r'planned and executed; tool0 at .* mm from the goal', out), out

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, f'status {status}, left {left}:\n{launched.output.text}'
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log


# (arguments, what the one ERROR line says)
REFUSED = {
    'NoArmIp': (['model:=nq41'], 'give arm_ip:=<controller>, or sim:=true'),
    'GripperViaDriver': (['arm_ip:=127.0.0.1', 'model:=nq41', 'via:=driver', 'gripper:=true'],
                         'gripper:=true is refused with via:=driver'),
    'UnknownModel': (['arm_ip:=127.0.0.1', 'model:=nq99'], 'nq99'),
    'UnknownSensor': (['arm_ip:=127.0.0.1', 'model:=nq41', 'sensor:=x'], 'sensor'),
    'ViaNeither': (['arm_ip:=127.0.0.1', 'model:=nq41', 'via:=both'], 'via:=both'),
    'SevenJointsViaDriver': (['arm_ip:=127.0.0.1', 'model:=57', 'via:=driver'], 'via driver: nq_driver plays 6 joints'),
    'TcpPortTooHigh': (['arm_ip:=127.0.0.1', 'model:=nq41', 'tcp_port:=65536'], 'tcp_port:=65536 is refused'),
    'UdpPortViaDriver': (['arm_ip:=127.0.0.1', 'model:=nq41', 'via:=driver', 'udp_port:=0'],
                         'udp_port:=0 is refused'),
    'UdpCycleNotOfFive': (['arm_ip:=127.0.0.1', 'model:=nq41', 'udp_cycle:=12'], 'udp_cycle:=12 is refused'),
    # A model the library has no inverse kinematics for: move_group would stay up without a solver.
    'ModelWithoutInverseKinematics': (['arm_ip:=127.0.0.1', 'model:=generic_7'],
                                      'model generic_7: the arm library has no inverse kinematics'),
    'CollisionRadiusNegative': (['arm_ip:=127.0.0.1', 'model:=nq41', 'collision:=schematic', 'collision_radius:=-1'],
                                "collision_radius is a length in metres above 0, not '-1'"),
}


@pytest.mark.parametrize('name', REFUSED)
def test_what_cannot_be_honoured_stops_the_launch_in_one_line(row, name):
    arguments, says = REFUSED[name]
    refused_in_one_line(row, *LAUNCH, ['rviz:=false', *arguments], says)


@pytest.mark.parametrize('options', SET_BY_THE_LAUNCH)
def test_sim_options_may_not_move_the_simulator_from_where_the_arm_is_pointed(row, options):
    refused_in_one_line(row, *LAUNCH, ['rviz:=false', 'model:=nq41', 'sim:=true', f'sim_options:={options}'],
                        f'sim_options:={options} is refused: {options.split()[0]} is set by the launch')


@pytest.mark.parametrize('name', SIMULATOR_REFUSES)
def test_a_simulator_that_will_not_serve_ends_the_launch(row, name):
    options, says = SIMULATOR_REFUSES[name]
    ends_with_the_simulator(row, *LAUNCH, ['rviz:=false', 'model:=nq41', 'sim:=true', f'sim_options:={options}'], says)


def test_show_args_lists_the_connection_settings(row):
    shown = shown_arguments(row, *LAUNCH)
    for name, allowed in (('tcp_port', '1 to 65535'), ('udp_port', '1 to 65535'), ('udp_ip', 'address'),
                          ('udp_cycle', 'a multiple of 5 from 5 to 1000')):
        assert allowed in shown[name], shown


def test_what_the_launch_file_imports_and_starts_is_a_dependency():
    assert undeclared_dependencies(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), LAUNCH[1]) == set()


def interactive_markers(domain, service, timeout=120):
    """The markers an interactive marker server holds, by name: (frame, position); asked again while it holds
    none (the server answers before the display has put its markers in)."""
    from visualization_msgs.srv import GetInteractiveMarkers

    with ros_node(domain, 'marker_check') as (node, executor):
        deadline = time.monotonic() + timeout
        while True:
            markers = call(node, executor, GetInteractiveMarkers, service, GetInteractiveMarkers.Request(),
                           timeout).markers
            if markers or time.monotonic() > deadline:
                return {m.name: (m.header.frame_id, (m.pose.position.x, m.pose.position.y, m.pose.position.z))
                        for m in markers}
            executor.spin_once(timeout_sec=0.2)


# The MotionPlanning display's interactive marker server.
MARKERS = '/rviz_moveit_motion_planning_display/robot_interaction_interactive_marker_topic/get_interactive_markers'


def test_rviz_motion_planning_has_the_group_and_its_marker_at_tool0_and_ctrl_c_ends_it(row, screen):
    sim = row.simulator()
    launched = row.launch(*LAUNCH, 'arm_ip:=127.0.0.1', f'tcp_port:={sim.port}', f'udp_port:={free_port()}',
                          'model:=nq41', 'rviz:=true')
    assert launched.wait_for(READY, 180), launched.output.text
    # The kinematics plugin set up in RViz's own node too (the marker needs it): its line twice, move_group's and
    # RViz's (whose process a sanitized build starts through env).
    assert launched.wait_for(r"group 'arm': nq_model 'nq41', nq_sensor 't'", 180, times=2), launched.output.text
    markers = interactive_markers(row.domain.id, MARKERS)
    at_tool0 = [name for name in markers if name.endswith('tool0')]
    assert at_tool0, markers
    frame, position = markers[at_tool0[0]]
    # The goal state starts where the arm is: the simulator's start posture, as the description draws it.
    urdf = published_description(row)
    positions = joint_positions(row)
    tool0 = [link_frames(urdf, 'base_link', positions)['tool0'][i][3] for i in range(3)]
    assert frame == 'base_link' and max(abs(a - b) for a, b in zip(position, tool0)) < 1e-3, (frame, position, tool0)

    # The marker's rings and arrows cover the wrist: the links below it show.
    view = orbit_view(os.path.join(get_package_share_directory('nq_moveit_config'), 'rviz', 'nq_moveit.rviz'))
    found, _ = wait_for_arm(screen, view, segment_middles(urdf, 'base_link', positions), timeout=120, share=0.5)
    assert found >= 0.5, f'{found:.0%} drawn:\n{launched.output.text}'

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, f'status {status}, left {left}:\n{launched.output.text}'
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log
