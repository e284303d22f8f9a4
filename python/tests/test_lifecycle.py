"""What Python users expect of objects: an Arm dropped open is closed with a
ResourceWarning, a forked child is told why its Arm does not work, errors pickle,
the push thread survives its callables, and the connection limit is named."""

import copy
import functools
import gc
import os
import pickle
import subprocess
import sys

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import push_to, says, wait_until
from conftest import free_udp_port

import nq
from nq import c


@says("An Arm dropped without `close()` is closed with a `ResourceWarning`")
def test_an_arm_dropped_open_is_closed_with_a_resource_warning(sim):
    arm = nq.Arm("127.0.0.1", sim.port)
    sock = arm.socket
    with pytest.warns(ResourceWarning, match="unclosed"):
        del arm
        gc.collect()
    assert c.Get_Socket_Idx(sock) < 0


@says("In a child made by `os.fork()` an inherited Arm raises `nq.NqError` naming the fork")
def test_a_forked_child_is_told_of_the_fork(arm):
    pid = os.fork()
    if pid == 0:
        try:
            arm.joint_degrees()
            code = 1
        except nq.NqError as error:
            code = 0 if "forked" in str(error) and isinstance(error, ConnectionError) else 2
        except BaseException:
            code = 3
        os._exit(code)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    assert len(arm.joint_degrees()) == 6  # the parent's goes on


@pytest.mark.parametrize("status", [1, 5, 7, 42])
def test_an_error_pickles_as_itself(status):
    error = nq.NqError(status, "Movej_Cmd", "line 2", "arm at 127.0.0.1:8080")
    back = pickle.loads(pickle.dumps(error))
    assert type(back) is type(error) and str(back) == str(error)
    assert (back.status, back.name, back.call, back.detail, back.where) == (
        error.status, error.name, error.call, error.detail, error.where)  # fmt: skip


@pytest.mark.parametrize("kind", [SystemExit, KeyboardInterrupt])
def test_the_push_goes_on_after_a_callable_raises_any_exception(arm, kind):
    push_to(arm, free_udp_port())
    calls = []

    def raising(state):
        calls.append(state)
        if len(calls) == 1:
            raise kind()

    arm.on_push(raising)
    wait_until(lambda: len(calls) > 10, "the callable called again")


def test_the_connection_past_the_librarys_limit_says_all_are_in_use(sim, connect):
    arms = []
    try:
        while len(arms) < len(c.SockInfo):
            arms.append(nq.Arm("127.0.0.1", sim.port))
        with pytest.raises(nq.NqError) as error:
            nq.Arm("127.0.0.1", sim.port)
        assert "all 20 connections" in str(error.value)
    finally:
        for a in arms:
            a.close()


# Twenty Arms dropped with a push callable set, then a twenty-first; one more is left
# open at exit with its callable.
DROPPED_WITH_PUSH = """
import gc, sys, warnings
import nq
port = int(sys.argv[1])
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always", ResourceWarning)
    for _ in range(20):
        arm = nq.Arm("127.0.0.1", port)
        arm.on_push(lambda state: None)
        del arm
    gc.collect()
    nq.Arm("127.0.0.1", port).close()
print(sum(issubclass(w.category, ResourceWarning) for w in caught))
kept = nq.Arm("127.0.0.1", port)
kept.on_push(lambda state: None)
"""


@says("an Arm dropped with a function set is closed with a `ResourceWarning` like any other")
def test_arms_dropped_with_a_push_callable_are_closed(sim):
    run = subprocess.run([sys.executable, "-c", DROPPED_WITH_PUSH, str(sim.port)], capture_output=True, text=True)
    assert (run.returncode, run.stdout, run.stderr) == (0, "20\n", "")


def move(arm):
    return arm.movej(arm.joint_degrees(), 50, block=False)


COPIES = {
    "copy": copy.copy,
    "deepcopy": copy.deepcopy,
    **{"pickle %d" % p: functools.partial(pickle.dumps, protocol=p) for p in range(pickle.HIGHEST_PROTOCOL + 1)},
}


@says("An Arm or a Move cannot be copied or pickled")
@pytest.mark.parametrize("what", [lambda a: a, move], ids=["Arm", "Move"])
@pytest.mark.parametrize("copying", COPIES.values(), ids=COPIES.keys())
def test_an_arm_or_a_move_cannot_be_copied_or_pickled(arm, what, copying):
    original = what(arm)
    with pytest.raises(TypeError, match=r"nq\.(Arm|Move) cannot be copied or pickled"):
        copying(original)
    gc.collect()
    assert len(arm.joint_degrees()) == 6  # the original stays open
