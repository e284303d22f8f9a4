"""What Python users expect of objects: an Arm dropped open is closed with a
ResourceWarning, a forked child is told why its Arm does not work, errors pickle,
the push thread survives its callables, and the connection limit is named."""

import gc
import os
import pickle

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
