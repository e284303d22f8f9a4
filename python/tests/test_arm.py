"""nq.Arm's methods against the simulated controller: what each does reaches the arm,
and what each reads comes back in the library's units, one value per joint."""

import math
import os
import subprocess
import sys
import threading

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says, wait_until

import nq



def near(a, b, tolerance=1e-3):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def near_pose(a, b, tolerance=1e-3):
    """Poses alike, their angles whole turns apart or not (a tool pointing down has rx near pi or near -pi)."""
    return near(a[:3], b[:3], tolerance) and near([math.remainder(x - y, math.tau) for x, y in zip(a[3:], b[3:])],
                                                  [0.0] * 3, tolerance)


@pytest.fixture(params=[6, 7], ids=["6 joints", "7 joints"])
def any_arm(request, start_sim, connect):
    return connect(start_sim(joints=request.param).port)


@says("joint angles in degrees, one per joint of the connected arm")
@says("a pose is `[x, y, z, rx, ry, rz]`, metres and radians")
def test_moves_end_at_their_targets_with_one_angle_per_joint(any_arm):
    arm = any_arm
    assert arm.joint_count == len(arm.joint_degrees()) == len(arm.state().joints)
    # A degree more per joint from where the simulated arm starts (the tool pointing down, with room around it),
    # in whole degrees: the wire carries thousandths, and the library cuts a value's rest.
    target = [float(round(j) + i) for i, j in enumerate(arm.joint_degrees(), 1)]
    arm.movej(target, 50)
    assert near(arm.joint_degrees(), target)
    assert near(arm.state().joints, target)
    start = arm.state().pose
    up = start[:2] + [start[2] + 0.02] + start[3:]
    arm.movel(up, speed=50)
    assert near_pose(arm.state().pose, up)
    via, to = list(up), list(up)
    via[0] += 0.03
    to[1] += 0.03
    arm.movec(via, to, 50)
    assert near_pose(arm.state().pose, to)
    arm.movej_p(start, 50)
    assert near_pose(arm.state().pose, start)
    before = arm.joint_degrees()[0]
    arm.step_joint(1, 2.5)
    assert near(arm.joint_degrees()[:1], [before + 2.5])
    assert arm.state().errors == [0]


@says("`movej` and `movel` wait until the arm has finished unless `block=False`")
def test_a_move_not_waited_for_runs_on_until_paused_stopped_or_slowly_stopped(arm):
    far = [90.0] + [0.0] * (arm.joint_count - 1)
    for stop in (arm.stop, arm.slow_stop):
        arm.movej(far, 1, block=False)
        wait_until(lambda: arm.joint_degrees()[0] > 0.05, "the move started")
        arm.pause()
        held = arm.joint_degrees()
        assert arm.joint_degrees() == held
        arm.resume()
        wait_until(lambda: arm.joint_degrees()[0] > held[0], "the move went on")
        stop()
        stopped = arm.joint_degrees()
        assert arm.joint_degrees() == stopped and stopped[0] < 90
        arm.movej([0.0] * arm.joint_count, 100)


# (setter call, getter call, what the getter reads): the simulated controller keeps
# what it is given.
SETTINGS = [
    ("line speed", lambda a: a.set_line_speed(0.5), lambda a: a.line_speed(), 0.5),
    ("angular speed", lambda a: a.set_angular_speed(0.75), lambda a: a.angular_speed(), 0.75),
    ("joint speed", lambda a: a.set_joint_speed(2, 90), lambda a: a.joint_speeds()[1], 90),
    ("install pose", lambda a: a.set_install_pose(10, 20, 30), lambda a: a.install_pose(), [10, 20, 30]),
    ("joint minimum", lambda a: a.set_joint_min_position(3, -120), lambda a: a.joint_min_positions()[2], -120),
    ("joint maximum", lambda a: a.set_joint_max_position(3, 120), lambda a: a.joint_max_positions()[2], 120),
    ("digital output", lambda a: a.set_digital_output(2, True), lambda a: a.digital_output(2), 1),
    ("analog output", lambda a: a.set_analog_output(1, 3), lambda a: a.analog_output(1), 3),
    ("gripper position", lambda a: a.set_gripper_position(300), lambda a: a.gripper_state().actpos, 300),
    ("gripper pick", lambda a: a.gripper_pick(500, 200), lambda a: a.gripper_state().current_force, 200),
    ("gripper release", lambda a: a.gripper_release(500), lambda a: a.gripper_state().actpos, 1000),
    ("push cycle", lambda a: a.set_push_config(a.push_config(), cycle=4), lambda a: a.push_config().cycle, 4),
]


@pytest.mark.parametrize("setter,getter,expected", [row[1:] for row in SETTINGS], ids=[row[0] for row in SETTINGS])
def test_a_setting_reads_back(arm, setter, getter, expected):
    setter(arm)
    assert getter(arm) == expected


@pytest.mark.parametrize("kind", ["tool", "work"])
def test_frames_are_made_chosen_read_and_deleted_by_name(arm, kind):
    frames, frame = getattr(arm, kind + "_frames"), getattr(arm, kind + "_frame")
    change, delete = getattr(arm, "change_%s_frame" % kind), getattr(arm, "delete_%s_frame" % kind)
    first = frame().frame_name
    pose = [0.01, -0.02, 0.1, 0.0, 0.0, 0.5]
    if kind == "tool":
        arm.set_tool_frame("grip", pose, payload=1.5, z=0.05)
    else:
        arm.set_work_frame("grip", pose)
    assert frames() == [first, "grip"]
    change("grip")
    current = frame()
    assert current.frame_name == "grip" and near(current.pose, pose)
    if kind == "tool":
        assert (current.payload, current.z) == pytest.approx((1.5, 0.05))
    change(first)
    delete("grip")
    assert frames() == [first]


def test_queries_give_one_value_per_joint_and_the_records_fields(arm7):
    for query in (arm7.joint_temperatures, arm7.joint_currents, arm7.joint_voltages, arm7.joint_speeds):
        assert len(query()) == 7
    assert arm7.software_info().product_version == "NQ51-T"
    assert arm7.digital_input(1) in (0, 1) and arm7.analog_input(1) >= 0
    assert arm7.program_run_state().loop_num == [0] * 10


def test_commands_the_controller_accepts(arm):
    # Jogs, drag teaching and the gripper's travel leave nothing to read back here.
    for call in (
        lambda: arm.jog_joint(1, 1, 10),
        lambda: arm.jog_position(0, 1),
        lambda: arm.jog_orientation(2, 0),
        arm.stop_jog,
        arm.start_drag_teach,
        arm.stop_drag_teach,
        lambda: arm.set_gripper_route(0, 800),
    ):
        assert call() is None


def test_programs_are_uploaded_listed_run_and_deleted(arm, tmp_path):
    program = tmp_path / "wave.txt"
    program.write_text('{"command":"movej","joint":[0,0,0,0,0,0],"v":10}\n')
    arm.upload_program(program)
    (stored,) = [p for p in arm.programs().list if p.trajectory_name == "wave"]
    arm.run_program(stored.id)
    arm.delete_program(stored.id)
    assert [p for p in arm.programs().list if p.trajectory_name == "wave"] == []
    arm.upload_trajectory(str(program))
    refused = tmp_path / "refused.txt"
    refused.write_text("first\nreject\n")
    with pytest.raises(nq.NqError) as error:
        arm.upload_trajectory(refused)
    assert (error.value.name, error.value.detail) == ("NQ_ERR_PATH_INVALID", "line 2")


def test_a_drag_teach_save_writes_the_points_it_announces(arm, tmp_path):
    path = tmp_path / "drag.txt"
    total = arm.save_drag_teach(path)
    assert total > 0 and len(path.read_text().splitlines()) == total


def test_kinematics_are_those_of_the_connected_arms_model(any_arm):
    arm = any_arm
    joints = [10.0, -20.0, 30.0, 15.0, 25.0, -5.0, 12.0][: arm.joint_count]
    tool = arm.forward_kinematics(joints)
    lower = tool[:2] + [tool[2] - 0.02] + tool[3:]
    solution = arm.inverse_kinematics(lower, joints)
    assert len(solution) == arm.joint_count
    assert near(arm.forward_kinematics(solution)[:3], lower[:3])


@says("starts the library the first time in the process (`NQ_API_Init`) and connects (`Arm_Socket_Start`)")
def test_the_first_arm_of_a_process_starts_the_library_once(start_sim):
    ports = [start_sim().port, start_sim().port]
    script = (
        "import nq\n"
        "from nq import c\n"
        "starts = []\n"
        "init = c.NQ_API_Init\n"
        "c.NQ_API_Init = lambda *args: starts.append(args) or init(*args)\n"
        "arms = [nq.Arm('127.0.0.1', port) for port in %r]\n"
        "print(len(starts), c.m_nOutTime.value, all(not arm.closed for arm in arms))\n" % ports
    )
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ, timeout=60)
    assert out.stdout.split() == ["1", "3000", "True"], out.stderr


def test_two_arms_move_at_once_each_to_its_own_target(start_sim, connect):
    targets = {connect(start_sim().port): [10.0] * 6, connect(start_sim(joints=7).port): [-10.0] * 7}
    failures = []

    def move(arm, target):
        try:
            arm.movej(target, 20)
        except Exception as error:
            failures.append(error)

    threads = [threading.Thread(target=move, args=pair) for pair in targets.items()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert [arm.joint_degrees() for arm in targets] == list(targets.values())


@says("the `with` block, or `close()`, closes the connection")
def test_a_with_block_closes_the_connection(sim):
    with nq.Arm("127.0.0.1", sim.port) as arm:
        # The socket for nq.c's functions: a status would be below 32.
        assert not arm.closed and arm.socket >= 32
    assert arm.closed
