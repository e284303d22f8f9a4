"""Input the library would misread is refused before anything is sent; errors say
what they concern and are ConnectionError and TimeoutError where they mean that;
nq.c refuses None for a command's pointer; the package's types hold for the examples."""

import array
import ctypes
import math
import os
import pathlib
import re
import subprocess
import sys
import threading
from decimal import Decimal
from fractions import Fraction

import numpy
import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says

import nq
from nq import _commands, c
from nq._checks import FLOAT_BOUND

SOURCE = pathlib.Path(os.environ["NQ_SOURCE_DIR"])
JOINTS = {i: 0.0 for i in range(1, 7)}
POSE = dict(zip("x y z rx ry rz".split(), [0.3, 0, 0.4, 0, 0, 0]))


@pytest.mark.parametrize(
    "function,call",
    [
        ("Movej_Cmd", lambda a: a.movej(JOINTS)),
        ("Movel_Cmd", lambda a: a.movel(POSE)),
        ("Algo_Forward_Kinematics", lambda a: a.forward_kinematics(JOINTS)),
    ],
    ids=["movej", "movel", "forward_kinematics"],
)
def test_a_mapping_is_not_a_list_of_values(arm, calls, function, call):
    called = calls(function)
    with pytest.raises(TypeError):
        call(arm)
    assert called == []


@pytest.mark.parametrize(
    "host,port,error",
    [
        ("127.0.0.010", 8080, ValueError),  # octal to C
        ("127.1", 8080, ValueError),
        ("2130706433", 8080, ValueError),
        ("127.0.0.1 junk", 8080, ValueError),
        ("", 8080, ValueError),
        ("no-such-host.invalid", 8080, ValueError),
        ("127.0.0.1", True, TypeError),
        ("127.0.0.1", 70000, ValueError),
        ("127.0.0.1", -1, ValueError),
        ("127.0.0.1", 0, ValueError),
    ],
)
@says("anything else raises `ValueError` before anything is sent")
def test_a_host_or_port_c_would_misread_is_refused_before_a_connection(calls, host, port, error):
    started = calls("Arm_Socket_Start")
    with pytest.raises(error, match="host|port"):
        nq.Arm(host, port)
    assert started == []


def test_a_name_that_resolves_connects(sim):
    with nq.Arm("localhost", sim.port) as arm:
        assert arm.address == "127.0.0.1" and len(arm.joint_degrees()) == 6


@says("A missing connection raises `nq.NqConnectionError`, also a `ConnectionError`")
def test_errors_are_connection_and_timeout_errors_naming_what_they_concern(start_sim, tmp_path):
    sim = start_sim()
    gone = start_sim()
    gone.stop()
    with pytest.raises(ConnectionError, match="127.0.0.1:%d" % gone.port):
        nq.Arm("127.0.0.1", gone.port)
    with nq.Arm("127.0.0.1", sim.port) as arm:
        with pytest.raises(nq.NqError, match="refused") as refusal:
            arm.set_joint_speed(0, 10)
        assert "127.0.0.1:%d" % sim.port in str(refusal.value)
        missing = tmp_path / "missing.txt"
        with pytest.raises(nq.NqError, match=str(missing)):
            arm.upload_trajectory(missing)
    assert isinstance(nq.NqError(7, "Get_Joint_Degree"), TimeoutError)


# In a child: a pointer the library took as NULL could end the interpreter.
NONE_FOR_POINTERS = """
import ctypes, sys, nq
from nq import c
arm = nq.Arm("127.0.0.1", int(sys.argv[1]))
for function, args in (
    (c.Get_Joint_Degree_Block, (arm.socket, None)),
    (c.Get_Joint_Degree, (arm.socket, None)),
    (c.Movej_Cmd_NonBlock, (arm.socket, None, 10, 0, 0)),
    (c.Change_Tool_Frame_Block, (arm.socket, None)),
):
    try:
        print(function.__name__, function(*args), flush=True)
    except ctypes.ArgumentError:
        print(function.__name__, "refused", flush=True)
print(c.Get_Joint_Degree_Block(arm.socket, (ctypes.c_float * 7)()))
arm.close()
"""


def test_a_commands_function_refuses_none_for_a_pointer(sim):
    run = subprocess.run([sys.executable, "-c", NONE_FOR_POINTERS, str(sim.port)], capture_output=True, text=True)
    assert run.stdout.split("\n") == [
        "Get_Joint_Degree_Block refused",
        "Get_Joint_Degree refused",
        "Movej_Cmd_NonBlock refused",
        "Change_Tool_Frame_Block refused",
        "0",
        "",
    ], run.stderr[-2000:]


def test_the_version_is_the_projects():
    project = re.search(r"project\(NQ .*VERSION ([0-9.]+)\)", (SOURCE / "CMakeLists.txt").read_text())
    assert nq.__version__ == project.group(1)


def test_the_examples_type_check_against_the_package():
    stub = (SOURCE / "python/nq/arm.pyi").read_text()
    assert "\n".join(_commands.stub_lines()) in stub
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    env["MYPYPATH"] = str(SOURCE / "python")
    run = subprocess.run(
        ["/usr/bin/python3", "-m", "mypy", "--python-version", "3.9", "--no-incremental", "--cache-dir", os.devnull,
         str(SOURCE / "examples/python")],
        capture_output=True, text=True, env=env,
    )  # fmt: skip
    assert run.returncode == 0, run.stdout + run.stderr


class OnlyFloat:
    """Converts with float() but is no numbers.Real."""

    def __float__(self):
        return 0.5


ZERO_POSE = [0.3, 0.0, 0.4, 0.0, 0.0, 0.0]
INF, NAN = float("inf"), float("nan")


def c_pose(part, field, value):
    """An nq.c.Pose of ZERO_POSE with one value changed."""
    p = nq.c.Pose()
    p.position[0], p.position[2] = 0.3, 0.4
    p.quaternion.w = 1.0
    if part == "position":
        p.position[field] = value
    else:
        setattr(getattr(p, part), field, value)
    return p


def in_a_thread(function, *args, **kwargs):
    """function(*args, **kwargs) on another thread than the main one; what it raises is raised here."""
    raised = []

    def run():
        try:
            function(*args, **kwargs)
        except BaseException as error:
            raised.append(error)

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if raised:
        raise raised[0]


# What no number of the API takes, in joint lists, poses, single numbers, ports and
# time limits alike: TypeError for bool (numpy's too), Decimal and what only converts
# with __float__, ValueError for what the C type cannot hold or Python cannot wait
# for; each names the argument. A row whose name ends in "Move timeout" is called with
# a Move that has ended, the others with the Arm.
NUMBERS = {
    "bool in joints": (lambda a: a.movej([True] + [0.0] * 5), TypeError, r"joints\[0\]"),
    "bool in joints (kinematics)": (lambda a: a.forward_kinematics([0.0] * 5 + [False]), TypeError, r"joints\[5\]"),
    "bool in a pose": (lambda a: a.movel(ZERO_POSE[:3] + [True, 0.0, 0.0]), TypeError, r"pose\[3\]"),
    "bool speed": (lambda a: a.movej([0.0] * 6, speed=True), TypeError, "speed"),
    "numpy bool speed": (lambda a: a.movej([0.0] * 6, speed=numpy.bool_(True)), TypeError, "speed"),
    "bool whole number": (lambda a: a.set_joint_speed(True, 10.0), TypeError, "joint"),
    "bool real number": (lambda a: a.step_joint(1, True), TypeError, "step"),
    "bool gripper timeout": (lambda a: a.set_gripper_position(10, timeout=True), TypeError, "timeout"),
    "bool record field": (lambda a: a.set_push_config(a.push_config(), port=True), TypeError, "config.port"),
    "bool Arm timeout": (lambda a: nq.Arm(a.address, a._port, timeout=True), TypeError, "timeout"),
    "bool Move timeout": (lambda move: move.wait(True), TypeError, "timeout"),
    "Decimal in joints": (lambda a: a.forward_kinematics([Decimal(0)] * 6), TypeError, r"joints\[0\]"),
    "Decimal in a pose": (lambda a: a.movel([Decimal("0.3")] + ZERO_POSE[1:]), TypeError, r"pose\[0\]"),
    "Decimal real number": (lambda a: a.set_line_speed(Decimal("0.5")), TypeError, "speed"),
    "__float__ in joints": (lambda a: a.movej([OnlyFloat()] + [0.0] * 5), TypeError, r"joints\[0\]"),
    "__float__ in a pose": (lambda a: a.movel(ZERO_POSE[:5] + [OnlyFloat()]), TypeError, r"pose\[5\]"),
    "__float__ real number": (lambda a: a.set_angular_speed(OnlyFloat()), TypeError, "speed"),
    "memoryview of rows": (lambda a: a.forward_kinematics(memoryview(bytes(12)).cast("B", (6, 2))), TypeError,
                           "joints"),
    "0-d numpy array": (lambda a: a.forward_kinematics(numpy.array(0.0)), TypeError, "joints"),
    "inf and -inf (kinematics)": (lambda a: a.forward_kinematics([INF, -INF, 0, 0, 0, 0]), ValueError, r"joints\[0\]"),
    "inf and -inf (movej)": (lambda a: a.movej([INF, -INF, 0, 0, 0, 0]), ValueError, r"joints\[0\]"),
    "beyond a float in numpy": (lambda a: a.forward_kinematics(numpy.array([0, 1e39, 0, 0, 0, 0])), ValueError,
                                r"joints\[1\]"),
    "NaN in a Pose": (lambda a: a.movel(c_pose("position", 1, NAN)), ValueError, r"pose\.position\[1\]"),
    "inf in a Pose's Euler angles": (lambda a: a.set_work_frame("w", c_pose("euler", "rz", INF)), ValueError,
                                     r"pose\.euler\.rz"),
    "NaN in a Pose's quaternion": (lambda a: a.inverse_kinematics(c_pose("quaternion", "w", NAN), [0.0] * 6),
                                   ValueError, r"pose\.quaternion\.w"),
    "port beyond 65535 in a record": (lambda a: a.set_push_config(a.push_config(), port=70000), ValueError,
                                      "config.port"),
    "Arm timeout beyond a thread's wait": (lambda a: in_a_thread(nq.Arm, a.address, a._port, timeout=1e10),
                                           ValueError, "timeout"),
    "NaN Move timeout": (lambda move: move.wait(float("nan")), ValueError, "timeout"),
    "huge Move timeout": (lambda move: move.wait(10**400), ValueError, "timeout"),
    "infinite Move timeout": (lambda move: move.wait(float("inf")), ValueError, "timeout"),
}


@says("True and False are flags, never numbers")
@pytest.mark.parametrize("call,error,name", NUMBERS.values(), ids=NUMBERS.keys())
def test_one_rule_refuses_what_is_no_number_everywhere(request, arm, calls, call, error, name):
    target = arm
    if request.node.callspec.id.endswith("Move timeout"):
        target = arm.movej(arm.joint_degrees(), 50, block=False)
        target.wait()
    sent = [calls(function) for function in ("Movej_Cmd", "Movel_Cmd", "Set_Joint_Speed", "Joint_Step_Cmd",
                                     "Set_Gripper_Position", "Set_Realtime_Push", "Arm_Socket_Start",
                                     "Set_Arm_Line_Speed", "Set_Arm_Angular_Speed", "Manual_Set_Work_Frame",
                                     "Algo_Inverse_Kinematics_Of", "Algo_Forward_Kinematics_Of")]  # fmt: skip
    with pytest.raises(error, match=name):
        call(target)
    assert sent == [[]] * len(sent)


FLAGS = {
    "stop": (lambda a, flag: a.stop(block=flag), "Move_Stop_Cmd"),
    "set_digital_output": (lambda a, flag: a.set_digital_output(1, flag), "Set_DO_State"),
}


@says("numpy's `bool_` is a flag like `bool`")
@pytest.mark.parametrize("call,function", FLAGS.values(), ids=FLAGS.keys())
def test_numpys_bool_is_a_flag(arm, calls, call, function):
    sent = calls(function)
    call(arm, numpy.bool_(True))
    call(arm, True)
    assert sent[0] == sent[1]


# Every sequence of numbers is a joint list, whatever holds it.
JOINT_LISTS = {
    "bytes": bytes([10, 0, 0, 0, 0, 0]),
    "bytearray": bytearray([10, 0, 0, 0, 0, 0]),
    "memoryview": memoryview(bytes([10, 0, 0, 0, 0, 0])),
    "array b": array.array("b", [10, 0, 0, 0, 0, 0]),
    "array d": array.array("d", [10, 0, 0, 0, 0, 0]),
    "Fraction": [Fraction(10)] + [Fraction(0)] * 5,
}


@says("any sequence of them (a list, a tuple, an `array`, `bytes`, a `memoryview`, a numpy array) is a list of numbers")
@pytest.mark.parametrize("joints", JOINT_LISTS.values(), ids=JOINT_LISTS.keys())
def test_every_sequence_of_numbers_is_a_joint_list(arm, joints):
    assert arm.forward_kinematics(joints) == arm.forward_kinematics([10.0, 0.0, 0.0, 0.0, 0.0, 0.0])


# Numbers at the edge of what a C float holds, and past it: 3.4028235e38 and the
# largest double below the bound round to the largest float.
EDGES = [3.4028235e38, -3.4028235e38, math.nextafter(FLOAT_BOUND, 0), FLOAT_BOUND, 1e39, NAN, INF, -0.0, 5e-324]
HOLDERS = {
    "list": (list, list),
    "tuple": (tuple, tuple),
    "array d": (lambda v: array.array("d", v), lambda v: array.array("d", v[0])),
    "numpy": (numpy.array, numpy.array),
}


def outcome(call):
    """What a call answers: its poses, or the kind of error and the value it names."""
    try:
        return "poses", numpy.asarray(call()).tolist()
    except Exception as error:
        return type(error).__name__, str(error).split(" must ")[0]


@says("one value gets one answer whatever holds it")
@pytest.mark.parametrize("value", EDGES, ids=repr)
def test_one_value_one_answer_whatever_holds_it(arm, value):
    vector = [0.0, value, 10.0, 0.0, 0.0, 0.0]
    single = {name: outcome(lambda: arm.forward_kinematics(one(vector))) for name, (one, _) in HOLDERS.items()}
    many = {name: outcome(lambda: arm.forward_kinematics_many(several([vector])))
            for name, (_, several) in HOLDERS.items()}
    assert len(set(map(repr, single.values()))) == 1, single
    kind, answer = single["list"]
    if kind == "poses":
        assert all(m == ("poses", [answer]) for m in many.values()), many
    else:
        assert answer == "joints[1]" and all(m[0] == kind and "joints" in m[1] for m in many.values()), many


PUSH_SETTINGS = {
    "IPv6 ip": ({"ip": "::1"}, ValueError),
    "short ip": ({"ip": "127.1"}, ValueError),
    "empty ip": ({"ip": ""}, ValueError),
    "two-part ip": ({"ip": "10.1"}, ValueError),
    "octal ip": ({"ip": "0177.0.0.1"}, ValueError),
    "name for ip": ({"ip": "localhost"}, ValueError),
    "bool port": ({"port": True}, TypeError),
    "bool cycle": ({"cycle_ms": True}, TypeError),
}


@pytest.mark.parametrize("settings,error", PUSH_SETTINGS.values(), ids=PUSH_SETTINGS.keys())
def test_start_push_refuses_settings_it_would_not_apply(arm, calls, settings, error):
    sent = calls("Set_Realtime_Push")
    with pytest.raises(error):
        arm.start_push(**settings)
    assert sent == []


# Every public name of nq, as a program checked by `mypy --strict` uses it.
STRICT = '''
import os
import sys
from types import SimpleNamespace
from typing import List, Optional

import nq
from nq import c


def on_state(state: SimpleNamespace) -> None:
    print(state.joint_position)


def use(host: str, port: int) -> str:
    with nq.Arm(host, port, timeout=5.0) as arm:
        joints: List[float] = arm.joint_degrees()
        move: Optional[nq.Move] = arm.movej(joints, 20, block=False)
        if move is not None:
            ended: bool = move.wait(1.5)
            print(ended, move.done())
            move.stop()
        pose: List[float] = arm.forward_kinematics(joints)
        print(arm.inverse_kinematics(pose, joints), arm.socket, arm.closed, arm.address, arm.joint_count)
        arm.start_push(cycle_ms=5, port=8089, ip="127.0.0.1")
        arm.on_push(on_state)
        arm.on_push(None)
        arm.stop_push()
        arm.restart()
        print(arm.latest_push(), arm.state().pose, arm.push_config())
        arm.upload_program(os.devnull, save_id=1)
    try:
        c.Arm_Socket_Close(0)
    except nq.NqTimeoutError as late:
        print(late.status, late.name, late.call, late.detail, late.where)
    except nq.NqConnectionError as gone:
        print(gone.status)
    except nq.NqError as error:
        print(error.status, c.STATUS_NAMES.get(error.status))
    text: str = nq.urdf("nq41", "t", prefix="left_")
    return nq.__version__ + text


if __name__ == "__main__":
    use(sys.argv[1], int(sys.argv[2]))
'''


def test_a_program_using_every_public_name_passes_mypy_strict(tmp_path):
    assert [name for name in nq.__all__ if "nq.%s" % name not in STRICT] == []
    program = tmp_path / "strict.py"
    program.write_text(STRICT)
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    env["MYPYPATH"] = str(SOURCE / "python")
    # The package's own modules are looked at as an installed package's are: only what
    # the program calls counts.
    run = subprocess.run(
        ["/usr/bin/python3", "-m", "mypy", "--strict", "--follow-imports=silent", "--python-version", "3.9",
         "--no-incremental", "--cache-dir", os.devnull, str(program)],
        capture_output=True, text=True, env=env,
    )  # fmt: skip
    assert run.returncode == 0, run.stdout + run.stderr
