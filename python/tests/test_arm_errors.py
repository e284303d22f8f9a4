"""Bad input never reaches the library: each wrong argument raises TypeError or
ValueError before the C function is called, a closed Arm raises NqError, and a
status other than 0 raises NqError with its number and name."""

import math
import pathlib

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says

import nq
from nq import c

SIX = [0.0] * 6

# (C function, the call, the exception): each call is wrong in one way.
BAD = [
    ("Movej_Cmd", lambda a: a.movej(SIX[:5]), ValueError),
    ("Movej_Cmd", lambda a: a.movej(SIX + [0.0]), ValueError),
    ("Movej_Cmd", lambda a: a.movej(None), TypeError),
    ("Movej_Cmd", lambda a: a.movej("012345"), TypeError),
    ("Movej_Cmd", lambda a: a.movej([0, 0, "1", 0, 0, 0]), TypeError),
    ("Movej_Cmd", lambda a: a.movej([0, 0, None, 0, 0, 0]), TypeError),
    ("Movej_Cmd", lambda a: a.movej([0, 0, math.nan, 0, 0, 0]), ValueError),
    ("Movej_Cmd", lambda a: a.movej([0, 0, 1e39, 0, 0, 0]), ValueError),
    ("Movej_Cmd", lambda a: a.movej(SIX, 256), ValueError),
    ("Movej_Cmd", lambda a: a.movej(SIX, -1), ValueError),
    ("Movej_Cmd", lambda a: a.movej(SIX, 20.5), TypeError),
    ("Movej_Cmd", lambda a: a.movej(SIX, "20"), TypeError),
    ("Movej_Cmd", lambda a: a.movej(SIX, 20, "yes"), TypeError),
    ("Movej_Cmd", lambda a: a.movej(SIX, trajectory_connect=2**31), ValueError),
    ("Movel_Cmd", lambda a: a.movel([0.3, 0, 0.4, 0, 0]), ValueError),
    ("Movel_Cmd", lambda a: a.movel(None), TypeError),
    ("Set_Joint_Speed", lambda a: a.set_joint_speed(256, 10), ValueError),
    ("Set_DO_State", lambda a: a.set_digital_output(1, 2), TypeError),
    ("Change_Tool_Frame", lambda a: a.change_tool_frame("x" * 11), ValueError),
    ("Change_Tool_Frame", lambda a: a.change_tool_frame(None), TypeError),
    ("Change_Tool_Frame", lambda a: a.change_tool_frame("a\0b"), ValueError),
    ("Save_Trajectory", lambda a: a.save_drag_teach(42), TypeError),
    ("Save_Trajectory", lambda a: a.save_drag_teach(b"/tmp/drag.txt"), TypeError),
    ("Send_TrajectoryFile", lambda a: a.upload_trajectory(None), TypeError),
    ("Send_TrajectoryFile", lambda a: a.upload_trajectory("/" + "x" * 299), ValueError),
    ("Set_Realtime_Push", lambda a: a.set_push_config(a.push_config(), port="8089"), TypeError),
    ("Set_Realtime_Push", lambda a: a.set_push_config(a.push_config(), ip="1" * 28), ValueError),
    ("Set_Realtime_Push", lambda a: a.set_push_config(a.push_config(), colour=1), ValueError),
    ("Set_Realtime_Push", lambda a: a.set_push_config({"enable": True}), ValueError),
    ("Algo_Forward_Kinematics_Of", lambda a: a.forward_kinematics(SIX[:5]), ValueError),
    ("Algo_Forward_Kinematics_Of", lambda a: a.forward_kinematics([0, 0, 0, 0, 0, "0"]), TypeError),
    ("Algo_Inverse_Kinematics_Of", lambda a: a.inverse_kinematics([0.3, 0, 0.4, 0, 0, 0], SIX[:5]), ValueError),
]


@says("a value of the wrong kind raises `TypeError`, a wrong length or a number its C type does not hold `ValueError`")
@pytest.mark.parametrize("function,call,error", BAD, ids=["%d-%s" % (i, row[0]) for i, row in enumerate(BAD)])
def test_a_wrong_argument_is_refused_before_the_library_is_called(arm, calls, function, call, error):
    called = calls(function)
    with pytest.raises(error):
        call(arm)
    assert called == []


def test_a_wrong_address_or_port_is_refused_before_a_connection(calls):
    started = calls("Arm_Socket_Start")
    for host, port, error in (
        (None, 8080, TypeError),
        ("127.0.0.1", "8080", TypeError),
        ("127.0.0.1", 2**31, ValueError),
    ):
        with pytest.raises(error):
            nq.Arm(host, port)
    assert started == []


@says("A closed Arm raises `nq.NqError` with status 5")
def test_a_closed_arm_refuses_every_call_without_the_library(arm, calls, tmp_path):
    arm.close()
    called = [calls(name) for name in ("Get_Joint_Degree", "Movej_Cmd", "Algo_Forward_Kinematics_Of", "Save_Trajectory")]
    for call in (
        arm.joint_degrees,
        lambda: arm.movej(SIX),
        lambda: arm.forward_kinematics(SIX),
        lambda: arm.save_drag_teach(tmp_path / "drag.txt"),
        lambda: arm.on_push(print),
    ):
        with pytest.raises(nq.NqError) as error:
            call()
        assert (error.value.status, error.value.name) == (5, "NQ_ERR_NO_CONNECTION")
    assert called == [[], [], [], []]
    arm.close()  # a second close does nothing


@says("A status other than 0 raises `nq.NqError`: `.status` is the number, `.name` its name in `nq_status.h`")
def test_a_status_other_than_0_raises_its_number_and_name(arm):
    # The simulated controller numbers joints from 1.
    with pytest.raises(nq.NqError) as refused:
        arm.set_joint_speed(0, 10)
    refusal = (refused.value.status, refused.value.name, refused.value.call)
    assert refusal == (1, "NQ_ERR_CONTROLLER_FALSE", "Set_Joint_Speed")
    with pytest.raises(nq.NqError) as unreachable:
        arm.inverse_kinematics([5.0, 5.0, 5.0, 0.0, 0.0, 0.0], SIX)
    assert (unreachable.value.status, unreachable.value.name) == (21, "NQ_ERR_NO_SOLUTION")
    with pytest.raises(nq.NqError) as missing:
        arm.save_drag_teach(pathlib.Path("/nonexistent-folder/drag.txt"))
    assert missing.value.name == "NQ_ERR_SAVE_FILE"


def test_a_start_that_fails_raises_its_status(start_sim):
    sim = start_sim()
    port = sim.port
    sim.stop()
    # Nothing listens on the port.
    with pytest.raises(nq.NqError) as error:
        nq.Arm("127.0.0.1", port)
    assert (error.value.status, error.value.name) == (5, "NQ_ERR_NO_CONNECTION")


@says("(`None` for a number the controller reported), `.call` the C function")
def test_a_number_the_library_does_not_name_is_the_controllers_own():
    error = nq.NqError(42, "Get_Joint_Degree")
    assert (error.status, error.name) == (42, None) and "controller" in str(error)
    assert c.STATUS_NAMES[7] == nq.NqError(7, "x").name == "NQ_ERR_TIMEOUT"
