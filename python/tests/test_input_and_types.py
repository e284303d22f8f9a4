"""Input the library would misread is refused before anything is sent; errors say
what they concern and are ConnectionError and TimeoutError where they mean that;
nq.c refuses None for a command's pointer; the package's types hold for the examples."""

import ctypes
import os
import pathlib
import re
import subprocess
import sys

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says

import nq
from nq import _commands, c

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
    ],
)
@says("anything else raises `ValueError` before anything is sent")
def test_a_host_or_port_c_would_misread_is_refused_before_a_connection(calls, host, port, error):
    started = calls("Arm_Socket_Start")
    with pytest.raises(error):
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
