"""Several Arms in one process: each computes its kinematics with its own arm, whichever
Arm started last and while others start."""

import ctypes
import threading
import time

from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, says

import nq
from nq import c

JOINTS = [10.0, -20.0, 30.0, 15.0, 25.0, -5.0, 12.0]


def own_pose(arm):
    return arm.forward_kinematics(JOINTS[: arm.joint_count])


@says("compute with that Arm's own arm: its model, install angles, frames and limits, whichever Arm started last")
def test_each_arms_kinematics_use_its_own_model_after_another_arm_started(start_sim, connect):
    six = connect(start_sim().port)
    alone = own_pose(six)
    seven = connect(start_sim(joints=7).port)
    assert own_pose(six) == alone
    solution = six.inverse_kinematics(alone, [0.0] * 6)
    assert len(solution) == 6 and own_pose(six) == alone
    # And the arm whose start came first computes as the one that came last.
    later = connect(start_sim().port)
    assert own_pose(seven) != own_pose(six) == own_pose(later)


def test_each_arms_kinematics_hold_while_two_other_arms_start_and_close(start_sim, connect):
    six, seven = connect(start_sim().port), connect(start_sim(joints=7).port)
    expected = {six: own_pose(six), seven: own_pose(seven)}
    # Two threads start and close arms of either model, each start loading its model
    # into the process's kinematics.
    stop = threading.Event()
    starts = [0, 0]
    failures = []

    def starting(port, slot):
        try:
            while not stop.is_set():
                with nq.Arm("127.0.0.1", port):
                    starts[slot] += 1
        except Exception as error:  # reported by the test's thread
            failures.append(error)

    ports = [start_sim(joints=7).port, start_sim().port]
    threads = [threading.Thread(target=starting, args=(port, i)) for i, port in enumerate(ports)]
    for t in threads:
        t.start()
    wrong = []
    try:
        rounds = 0
        # At least 200 rounds, and until each thread started 20 arms (however fast the
        # kinematics are; a start that never comes fails at the deadline, which only a hang
        # reaches: 40 starts on a busy machine take far longer than one wait).
        deadline = time.monotonic() + 3 * HUNG_S
        while (rounds < 200 or min(starts) < 20) and not failures and time.monotonic() < deadline:
            for arm, pose in expected.items():
                got = own_pose(arm)
                if got != pose:
                    wrong.append((arm.joint_count, got))
            rounds += 1
    finally:
        stop.set()
        for t in threads:
            t.join(HUNG_S)
    assert failures == [] and min(starts) >= 20
    assert wrong == []



def test_the_library_computes_nothing_for_a_socket_that_is_no_connection(arm):
    joints = (ctypes.c_float * 7)(*JOINTS)
    pose = c.Pose()
    pose.position[0] = 7.0
    closed = arm.socket
    arm.close()
    refusals = [
        (c.Algo_Forward_Kinematics_Of(closed, joints, ctypes.byref(pose)), "NQ_ERR_NO_CONNECTION"),
        (c.Algo_Inverse_Kinematics_Of(closed, joints, ctypes.byref(pose), joints, 1), "NQ_ERR_NO_CONNECTION"),
        (c.Algo_Forward_Kinematics_Of(closed, joints, None), "NQ_ERR_ARGUMENT"),
    ]
    assert [(c.STATUS_NAMES.get(status), name) for status, name in refusals] == [(n, n) for _, n in refusals]
    assert pose.position[0] == 7.0 and list(joints) == [ctypes.c_float(v).value for v in JOINTS]
