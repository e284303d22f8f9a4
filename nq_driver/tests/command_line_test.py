"""The project's interfaces and the driver from the `ros2` command line, as a user types it: the interface
packages' types shown, and against the driver launched on the simulated controller a topic echoed, a service
called and a FollowJointTrajectory goal sent, each with the arm's answer checked."""
import pytest
import yaml

from launch_rows import Row, free_port, stopped_cleanly


@pytest.fixture(scope='module')
def driver():
    """The driver, launched on the simulator, with /joint_states flowing."""
    row = Row()
    sim = row.simulator()
    launched = row.launch('nq_driver', 'nq_driver.launch.py', 'arm_ip:=127.0.0.1', 'model:=nq41', 'rviz:=false',
                          f'tcp_port:={sim.port}', f'udp_port:={free_port()}')
    row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState', timeout=120)
    yield row
    status, left = stopped_cleanly(launched)
    row.close()
    assert status == 0 and not left, (status, left)


def joints(row):
    _, out = row.ros2('topic', 'echo', '--once', '/joint_states', 'sensor_msgs/msg/JointState')
    return yaml.safe_load(out.split('\n---')[0])['position']


@pytest.mark.parametrize('interface, shows', [
    ('tarvik_nq_ros_interfaces/msg/Armstate', ['float32[] joint', 'geometry_msgs/Pose pose', 'float64 x',
                                               'uint8 dof']),
    ('tarvik_protocol/srv/OneObjectiveJoint', ['float64[] joint', 'int32 size', '---', 'string message']),
    # The driver's action; the interface packages hold none.
    ('control_msgs/action/FollowJointTrajectory', ['trajectory_msgs/JointTrajectory trajectory', '---',
                                                   'int32 error_code']),
])
def test_interface_show(interface, shows):
    row = Row()
    try:
        _, out = row.ros2('interface', 'show', interface)
    finally:
        row.close()
    assert all(s in out for s in shows), out


def test_topic_echo_of_the_arm_state_a_query_asks_for(driver):
    echo = driver.start(['ros2', 'topic', 'echo', '--once', '/nq_driver/get_current_arm_state_result',
                          'tarvik_nq_ros_interfaces/msg/Armstate'])
    # The echo subscribes before the query is published; the query is published until it answers.
    for _ in range(20):
        driver.ros2('topic', 'pub', '--once', '/nq_driver/get_current_arm_state_cmd', 'std_msgs/msg/Empty', '{}')
        if echo.wait(3) is not None:
            break
    echo.output.join()
    state = yaml.safe_load(echo.output.text.split('\n---')[0])
    assert state['dof'] == 6 and len(state['joint']) == 6, echo.output.text


def test_service_call_moves_joint6(driver):
    _, out = driver.ros2('service', 'call', '/robot/movj_service', 'tarvik_protocol/srv/OneObjectiveJoint',
                         '{joint: [0, 0, 0, 0, 0, 0.5], velocity_scale: 0.2, acc_scale: 0.2, size: 6}', timeout=120)
    assert "message='movj cmd success.'" in out and 'result=0' in out, out
    assert abs(joints(driver)[5] - 0.5) < 1e-3


def test_action_send_goal_plays_the_trajectory(driver):
    # The driver plays three points or more, from where the arm is.
    start, end = joints(driver), [0.1, 0.2, 0.3, 0.2, 0.1, 0.4]
    middle = [(a + b) / 2 for a, b in zip(start, end)]
    points = ', '.join(f'{{positions: [{", ".join(f"{p:.6f}" for p in q)}], time_from_start: {{nanosec: {t}}}}}'
                       for q, t in ((start, 0), (middle, 500000000), (end, 999999999)))
    goal = f'{{trajectory: {{joint_names: [joint1, joint2, joint3, joint4, joint5, joint6], points: [{points}]}}}}'
    _, out = driver.ros2('action', 'send_goal', '/robot/follow_joint_trajectory',
                         'control_msgs/action/FollowJointTrajectory', goal, timeout=120)
    assert 'Goal accepted' in out and 'Goal finished with status: SUCCEEDED' in out, out
    assert all(abs(a - b) < 1e-3 for a, b in zip(joints(driver), end))


def test_param_describe_shows_the_range_and_param_set_is_refused(driver):
    """docs/driver.md: the parameters are read-only, with the ranges the launch file takes."""
    out = driver.about_node('param', 'describe', '/nq_driver', 'tcp_port', 'udp_cycle')
    assert out.count('Read only: true') == 2, out
    assert 'Min value: 1\n' in out and 'Max value: 65535' in out, out
    assert 'Min value: 5\n' in out and 'Max value: 1000' in out and 'Step: 5' in out, out
    _, out = driver.ros2('param', 'set', '/nq_driver', 'udp_cycle', '10', check=False)
    assert 'Setting parameter failed' in out, out
