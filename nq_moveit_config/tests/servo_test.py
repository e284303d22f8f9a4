"""MoveIt Servo on the simulated controller, as docs/moveit.md runs it (`nq_moveit.launch.py model:=nq41 sim:=true
servo:=true`, the switch to servo_controller, a twist streamed): the tool moves along base -x at the twist's speed,
stops within Servo's command timeout of the last command, and back on joint_trajectory_controller a planned pose
goal executes; Ctrl-C ends everything with no ERROR or WARN of ours."""
import math
import os
import re
import time

from launch_rows import call, controllers_active, our_lines, ros_node, row, stopped_cleanly  # noqa: F401
from launch_test import LAUNCH, READY
from rviz_view import link_frames, published_description

STACK = ['model:=nq41', 'sim:=true', 'servo:=true', 'rviz:=false']
# m/s along base -x: from the start posture's tool (0.3, 0, 0.3), pointing down, towards the base, away from the
# reach's edge (+x), where Servo slows for the singularity.
SPEED = 0.05
STREAM_S = 2.0
# Servo's ramp: from the first command to the second instant the speed is measured over.
SETTLE_S = 0.5
TIMEOUT_S = 0.1  # servo.yaml's incoming_command_timeout
# After the timeout: Servo's cycle (0.05 s) that finds the command stale, and its last step's way to the arm and back
# through /joint_states.
MARGIN_S = 0.15
QUIET = {'ASAN_OPTIONS': os.environ.get('ASAN_OPTIONS', '') + ':detect_leaks=0'}


def switch(node, executor, activate, deactivate):
    from controller_manager_msgs.srv import SwitchController

    request = SwitchController.Request(activate_controllers=[activate], deactivate_controllers=[deactivate],
                                       strictness=SwitchController.Request.STRICT)
    assert call(node, executor, SwitchController, '/controller_manager/switch_controller', request).ok


def wait_until_loaded(node, executor, name, timeout=180):
    """Until controller_manager lists the controller (the spawner loads it inactive)."""
    from controller_manager_msgs.srv import ListControllers

    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        listed = call(node, executor, ListControllers, '/controller_manager/list_controllers',
                      ListControllers.Request()).controller
        if any(c.name == name and c.state == 'inactive' for c in listed):
            return
        executor.spin_once(timeout_sec=0.5)
    raise AssertionError(f'{name} not loaded inactive within {timeout} s')


def stream_twist(node, executor, states):
    """A twist along base -x at SPEED every 10 ms for STREAM_S: (first, last) command's time, s (ROS time)."""
    from geometry_msgs.msg import TwistStamped

    try:  # Jazzy's Servo takes the command type it is told.
        from moveit_msgs.srv import ServoCommandType
        assert call(node, executor, ServoCommandType, '/servo_node/switch_command_type',
                    ServoCommandType.Request(command_type=ServoCommandType.Request.TWIST)).success
    except ImportError:
        pass
    publisher = node.create_publisher(TwistStamped, '/servo_node/delta_twist_cmds', 10)
    # Servo's subscription matched before the first command.
    deadline = time.monotonic() + 60
    while publisher.get_subscription_count() == 0 and time.monotonic() < deadline:
        executor.spin_once(timeout_sec=0.1)
    first = last = None
    while first is None or last - first < STREAM_S:
        msg = TwistStamped()
        now = node.get_clock().now()
        msg.header.stamp = now.to_msg()
        msg.header.frame_id = 'base_link'
        msg.twist.linear.x = -SPEED
        publisher.publish(msg)
        last = now.nanoseconds * 1e-9
        first = last if first is None else first
        end = time.monotonic() + 0.01
        while time.monotonic() < end:
            executor.spin_once(timeout_sec=max(0.0, end - time.monotonic()))
    # Until the arm has stood for a while after the timeout.
    end = time.monotonic() + 1.5
    while time.monotonic() < end:
        executor.spin_once(timeout_sec=0.05)
    assert states, 'no /joint_states while streaming'
    return first, last


def tool_at(urdf, states, t):
    """Where tool0 stood at time t (s), by the last joint state before it."""
    before = [s for s in states if s[0] <= t]
    assert before, f'no joint state before {t}'
    frame = link_frames(urdf, 'base_link', before[-1][1])['tool0']
    return [frame[i][3] for i in range(3)]


def test_a_twist_moves_the_tool_at_its_speed_stops_at_the_timeout_and_planning_works_after(row):
    from sensor_msgs.msg import JointState

    launched = row.launch(*LAUNCH, *STACK)
    assert launched.wait_for(READY, 180), launched.output.text
    assert controllers_active(launched, ['joint_trajectory_controller']), launched.output.text
    urdf = published_description(row)
    with ros_node(row.domain.id, 'servo_row') as (node, executor):
        wait_until_loaded(node, executor, 'servo_controller')
        switch(node, executor, 'servo_controller', 'joint_trajectory_controller')
        states = []
        node.create_subscription(
            JointState, '/joint_states',
            lambda m: states.append((m.header.stamp.sec + m.header.stamp.nanosec * 1e-9,
                                     dict(zip(m.name, m.position)))), 100)
        first, last = stream_twist(node, executor, states)
        switch(node, executor, 'joint_trajectory_controller', 'servo_controller')

    start, end = first + SETTLE_S, last
    a, b = tool_at(urdf, states, start), tool_at(urdf, states, end)
    velocity = [(q - p) / (end - start) for p, q in zip(a, b)]
    assert abs(-velocity[0] - SPEED) <= 0.1 * SPEED and math.hypot(velocity[1], velocity[2]) <= 0.1 * SPEED, \
        f'tool velocity {velocity} m/s for {SPEED} along -x\n{launched.output.text}'
    stopped, final = tool_at(urdf, states, last + TIMEOUT_S + MARGIN_S), tool_at(urdf, states, states[-1][0])
    assert math.dist(stopped, final) < 2e-4, f'moved {math.dist(stopped, final)} m after the timeout'

    # Back on the trajectory controller, a planned goal away from where the jog ended executes.
    status, out = row.run(os.environ['NQ_POSE_GOAL'], '0.3', '0.1', '0.3', timeout=240, check=False, env=QUIET)
    assert status == 0 and re.search(r'planned and executed; tool0 at .* mm from the goal', out), out

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, f'status {status}, left {left}:\n{launched.output.text}'
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log
