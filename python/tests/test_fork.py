"""A child forked from a process whose push thread runs: the Arm it inherited raises
the connection error naming the fork, and its close() returns, wherever the push
thread was at the fork."""

import collections
import os
import signal
import sys
import threading
import time

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, push_to
from conftest import free_udp_port

import nq
from nq import push


def child_after_fork(arm):
    """In a forked child: 0 when the Arm raised the connection error naming the fork
    and its close() returned."""
    try:
        arm.joint_degrees()
        code = 1
    except nq.NqConnectionError as error:
        code = 0 if "forked" in str(error) else 2
    except BaseException:
        code = 3
    arm.close()
    return code


def fork_children(arm, count, outstanding=8):
    """Forks `count` children (at most `outstanding` at a time) that run
    child_after_fork: their exit codes, -1 for one still running HUNG_S after its fork."""
    codes, running = [], {}
    while len(codes) < count:
        if len(running) < outstanding and len(codes) + len(running) < count:
            pid = os.fork()
            if pid == 0:
                os._exit(child_after_fork(arm))
            running[pid] = time.monotonic()
            continue
        pid, status = os.waitpid(-1, os.WNOHANG)
        if pid:
            del running[pid]
            codes.append(os.waitstatus_to_exitcode(status))
        for stuck in [p for p, t in running.items() if time.monotonic() - t > HUNG_S]:
            os.kill(stuck, signal.SIGKILL)
            os.waitpid(stuck, 0)
            del running[stuck]
            codes.append(-1)
        if not pid:
            time.sleep(0.001)
    return codes


# GCC's sanitizer runtimes take no lock of their allocator around a fork: a child can
# block in malloc on a lock another thread held at the fork, whatever nq does.
@pytest.mark.skipif("san.so" in os.environ.get("LD_PRELOAD", ""), reason="the sanitizer's allocator is not fork-safe")
def test_forks_while_the_push_runs_every_5_ms_never_leave_a_child_stuck(arm):
    push_to(arm, free_udp_port())
    states = threading.Semaphore(0)
    arm.on_push(lambda state: states.release())
    assert states.acquire(timeout=HUNG_S), "no state pushed"
    # Threads switch often: the push thread is also interrupted while it holds its lock.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        codes = fork_children(arm, 1000)
    finally:
        sys.setswitchinterval(interval)
    assert collections.Counter(codes) == {0: 1000}


def test_a_child_forked_while_the_push_table_is_locked_closes_its_arm(arm):
    arm.on_push(lambda state: None)
    # As the push thread holds it while it hands a state out.
    with push._lock:
        codes = fork_children(arm, 1)
    assert codes == [0]
