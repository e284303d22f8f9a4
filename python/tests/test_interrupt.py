"""Ctrl-C ends any call that waits: a real SIGINT to a child interpreter whose call is
seen waiting. A move it ends is stopped first and the Arm stays usable; a start it
ends leaves no connection behind; a start has a time limit."""

import ctypes
import os
import signal
import socket
import subprocess
import sys
import threading
import time

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, pump, says, wait_until

import nq
from nq import c

# Each call interrupted here would wait most of a minute or more by itself; Ctrl-C ends it at
# once. What is measured also holds the child's wake and a stop's round trip, which a busy machine
# stretches: the bound only tells an ended call from one that waited out its own limit.
PROMPT_S = 10.0


STARTED = []


@pytest.fixture(autouse=True)
def _no_child_left():
    yield
    while STARTED:
        process = STARTED.pop()
        if process.poll() is None:
            process.kill()
            process.wait()


def child(script, *args):
    """A child interpreter running script; killed after the test if still running."""
    STARTED.append(subprocess.Popen(
        [sys.executable, "-c", script, *map(str, args)],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        env=os.environ,
    ))
    return STARTED[-1]


def interrupt(process, when_line):
    """Waits for the child's line `when_line`, sends SIGINT; the monotonic time sent."""
    line = process.stdout.readline().strip()
    assert line == when_line, (line, process.stderr.read() if process.poll() is not None else "")
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    return sent


MOVE = """
import sys, threading, time, nq
port = int(sys.argv[1])
arm, watch = nq.Arm("127.0.0.1", port), nq.Arm("127.0.0.1", port)
def moving():
    while watch.joint_degrees()[0] < 0.05:
        time.sleep(0.01)
    print("waiting", flush=True)
threading.Thread(target=moving).start()
try:
    arm.movej([90.0, 0, 0, 0, 0, 0], 1)
except KeyboardInterrupt as error:
    print(time.monotonic(), flush=True)
    print(error, flush=True)
# Stopped: it stands still; then the Arm moves again.
held = watch.joint_degrees()
time.sleep(0.3)
print(watch.joint_degrees() == held and held[0] < 90, flush=True)
arm.movej([0.0] * 6, 100)
print(arm.joint_degrees()[0] == 0.0, flush=True)
"""


@says("Ctrl-C ends any call that waits with `KeyboardInterrupt`; a move it interrupts is stopped first")
def test_ctrl_c_ends_a_blocking_move_at_once_and_stops_the_arm(sim):
    process = child(MOVE, sim.port)
    sent = interrupt(process, "waiting")
    out, err = process.communicate(timeout=HUNG_S)
    lines = out.splitlines()
    assert len(lines) == 4, err
    assert float(lines[0]) - sent < PROMPT_S
    assert "Movej_Cmd interrupted" in lines[1] and "the arm was stopped" in lines[1]
    assert lines[2:] == ["True", "True"], err


class HeldController:
    """Forwards a connection to the controller at `port`. While held, what the client
    sends waits here (`asked` is set once some came) until release()."""

    def __init__(self, port, held):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.asked = threading.Event()
        self.lock = threading.Lock()
        self.holding, self.waiting, self.outside = held, b"", None
        threading.Thread(target=self._serve, args=(port,), daemon=True).start()

    def _serve(self, port):
        inside, _ = self.listener.accept()
        self.outside = socket.create_connection(("127.0.0.1", port))
        threading.Thread(target=pump, args=(self.outside, inside), daemon=True).start()
        try:
            while data := inside.recv(65536):
                with self.lock:
                    if self.holding:
                        self.waiting += data
                        self.asked.set()
                        continue
                self.outside.sendall(data)
        except OSError:
            pass

    def hold(self):
        with self.lock:
            self.holding = True

    def release(self):
        with self.lock:
            self.holding = False
            self.outside.sendall(self.waiting)


STALLED = """
import sys, time, nq
arm = nq.Arm("127.0.0.1", int(sys.argv[1]))
nq.c.m_nOutTime.value = 60000  # the query would wait a minute
print("connected", flush=True)
sys.stdin.readline()  # the controller stalls from now on
try:
    arm.joint_degrees()
except KeyboardInterrupt:
    print(time.monotonic(), flush=True)
"""


def test_ctrl_c_ends_a_query_the_controller_does_not_answer(sim):
    held = HeldController(sim.port, held=False)
    process = child(STALLED, held.port)
    assert process.stdout.readline().strip() == "connected", process.stderr.read()
    held.hold()
    process.stdin.write("\n")
    process.stdin.flush()
    assert held.asked.wait(HUNG_S)
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    assert float(process.stdout.readline()) - sent < PROMPT_S


START = """
import sys, time, nq
from nq import c
nq.Arm("127.0.0.1", int(sys.argv[2])).close()  # the library started, its limits set
c.m_nOutTime.value = 60000  # each query of the start would wait a minute
try:
    nq.Arm("127.0.0.1", int(sys.argv[1]), timeout=None)
except KeyboardInterrupt:
    print(time.monotonic(), flush=True)
sys.stdin.readline()  # the controller answers from now on
deadline = time.monotonic() + 60
while c.m_nSockInfoLen.value and time.monotonic() < deadline:
    time.sleep(0.01)
print(c.m_nSockInfoLen.value, flush=True)
"""


def test_ctrl_c_ends_a_start_and_the_connection_it_made_is_closed(sim):
    held = HeldController(sim.port, held=True)
    process = child(START, held.port, sim.port)
    assert held.asked.wait(HUNG_S)
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    assert float(process.stdout.readline()) - sent < PROMPT_S
    held.release()
    process.stdin.write("\n")
    process.stdin.flush()
    out, err = process.communicate(timeout=HUNG_S)
    assert out.split() == ["0"], err


@pytest.fixture
def dropping():
    """A port whose listener's queue is full: the system drops further connection
    requests, as a host that drops packets does, and a connect waits minutes."""
    with socket.socket() as listener, socket.socket() as queued:
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        queued.connect(listener.getsockname())
        yield listener.getsockname()[1]


@says("`timeout` (seconds, default 10, `None` for none) limits the start")
def test_a_start_fails_within_its_time_limit(dropping):
    began = time.monotonic()
    with pytest.raises(TimeoutError) as error:
        nq.Arm("127.0.0.1", dropping, timeout=0.5)
    assert time.monotonic() - began < HUNG_S
    assert "127.0.0.1:%d" % dropping in str(error.value) and isinstance(error.value, nq.NqError)


STALLED_WITH = """
import sys, time, nq
from nq import c
try:
    with nq.Arm("127.0.0.1", int(sys.argv[1])) as arm:
        c.m_nOutTime.value = 600000  # the query would wait ten minutes
        print("connected", flush=True)
        sys.stdin.readline()  # the controller stalls from now on
        arm.joint_degrees()
except KeyboardInterrupt:
    print(time.monotonic(), c.m_nSockInfoLen.value, flush=True)
"""


def test_ctrl_c_leaves_the_with_block_without_waiting_for_the_stalled_query(sim):
    held = HeldController(sim.port, held=False)
    process = child(STALLED_WITH, held.port)
    assert process.stdout.readline().strip() == "connected", process.stderr.read()
    held.hold()
    process.stdin.write("\n")
    process.stdin.flush()
    assert held.asked.wait(HUNG_S)
    sent = time.monotonic()
    process.send_signal(signal.SIGINT)
    # close() waited for the query's limit, it would be ten minutes.
    out, err = process.communicate(timeout=HUNG_S)
    left, connections = out.split()
    assert connections == "0", err
    print("left the with block %.1f ms after SIGINT" % (1000 * (float(left) - sent)))


SENT_WITHOUT_WAITING = """
import sys, time, nq
arm = nq.Arm("127.0.0.1", int(sys.argv[1]))
watch = nq.Arm("127.0.0.1", int(sys.argv[2]))
print("connected", flush=True)
sys.stdin.readline()  # the controller stalls from now on
try:
    exec(sys.argv[3])
    print("not interrupted", flush=True)
except KeyboardInterrupt as error:
    print(error, flush=True)
sys.stdin.readline()  # the controller has what was held
held = watch.joint_degrees()
time.sleep(0.3)
print(watch.joint_degrees() == held, flush=True)
"""


@says("So is a jog, a step, `resume()` or `run_program`, and a move sent with `block=False`")
@pytest.mark.parametrize("send,stop", [
    ("arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)", b"set_arm_stop"),
    ("arm.movel([0.3, 0.1, 0.3, 3.14, 0, 0], 1, block=False)", b"set_arm_stop"),
    ("arm.run_program(1, block=False)", b"set_arm_stop"),
    ("arm.jog_joint(1, 1, 10)", b"set_stop_teach"),
    ("arm.resume()", b"set_arm_stop"),
])
def test_ctrl_c_before_a_motion_command_is_accepted_stops_the_arm(sim, send, stop):
    # A command Ctrl-C interrupts before its acceptance came may still be accepted:
    # the arm must be stopped, not left moving (a jog until stop_jog(), a move with
    # no Move to stop it).
    held = HeldController(sim.port, held=False)
    process = child(SENT_WITHOUT_WAITING, held.port, sim.port, send)
    assert process.stdout.readline().strip() == "connected", process.stderr.read()
    held.hold()
    process.stdin.write("\n")
    process.stdin.flush()
    assert held.asked.wait(HUNG_S)
    process.send_signal(signal.SIGINT)
    wait_until(lambda: stop in held.waiting, "the stop sent after the interrupted move")
    held.release()
    process.stdin.write("\n")
    process.stdin.flush()
    out, err = process.communicate(timeout=HUNG_S)
    lines = out.splitlines()
    assert len(lines) == 2 and "interrupted" in lines[0] and "the arm was stopped" in lines[0], (out, err)
    assert lines[1] == "True", err


@says("a move sent with `block=False` until its `nq.Move` is handed back: what was sent may already be accepted")
def test_ctrl_c_as_a_move_sent_without_waiting_is_accepted_stops_the_arm(sim, connect, monkeypatch):
    # The interrupt comes once the acceptance is in: the call is done before the
    # waiting thread wakes, and the arm may be moving.
    arm, watch = connect(sim.port), connect(sim.port)
    real = c.Movej_Cmd

    def accepted_then_interrupted(*args):
        status = real(*args)
        os.kill(os.getpid(), signal.SIGINT)  # taken by this thread: the waiting one sleeps on
        return status

    monkeypatch.setattr(c, "Movej_Cmd", accepted_then_interrupted)
    with pytest.raises(KeyboardInterrupt, match="the arm was stopped"):
        arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)
    held = watch.joint_degrees()
    time.sleep(0.3)
    assert watch.joint_degrees() == held and held[0] < 90


def trajectory(arm):
    """The controller's current trajectory type: 0 when the arm runs none."""
    mode, values = ctypes.c_uint(), (ctypes.c_float * 7)()
    assert c.Get_Current_Trajectory(arm.socket, ctypes.byref(mode), values) == 0
    return mode.value


@says("`close()` waits for the calls other threads have under way, and `stop()` still works meanwhile")
def test_stop_works_while_another_thread_closes_the_arm(sim, connect):
    arm, watch = connect(sim.port), connect(sim.port)
    mover = threading.Thread(target=lambda: pytest.raises(nq.NqError, arm.movej, [90.0, 0, 0, 0, 0, 0], 1))
    mover.start()
    wait_until(lambda: watch.joint_degrees()[0] > 0.05, "the arm moves")
    closer = threading.Thread(target=arm.close)
    closer.start()
    wait_until(lambda: arm.closed, "close() began")
    arm.stop()
    for thread in (mover, closer):
        thread.join(HUNG_S)
        assert not thread.is_alive()
    assert trajectory(watch) == 0


CLOSING = """
import sys, threading, time, nq
from nq import c
port = int(sys.argv[1])
arm, watch = nq.Arm("127.0.0.1", port), nq.Arm("127.0.0.1", port)
sock, ended = arm.socket, []
def move():
    try:
        arm.movej([90.0, 0, 0, 0, 0, 0], 1)
    except nq.NqError as error:
        ended.append(error.name)
mover = threading.Thread(target=move)
mover.start()
while watch.joint_degrees()[0] < 0.05:
    time.sleep(0.01)
def began():
    while not arm.closed:
        time.sleep(0.001)
    print("closing", flush=True)
threading.Thread(target=began).start()
try:
    arm.close()  # waits for the move, which would take minutes
except KeyboardInterrupt:
    print(c.Get_Socket_Idx(sock), flush=True)
mover.join()
print(ended, flush=True)
held = watch.joint_degrees()
time.sleep(0.3)
print(watch.joint_degrees() == held, flush=True)
"""


@says("Ctrl-C ends `close()` with the connection closed")
def test_ctrl_c_ends_close_with_the_connection_closed(sim):
    process = child(CLOSING, sim.port)
    interrupt(process, "closing")
    out, err = process.communicate(timeout=HUNG_S)
    # The move this Arm started was stopped before the connection closed.
    assert out.splitlines() == ["-1", "['NQ_ERR_NO_CONNECTION']", "True"], err


def own_handler(signum, frame):
    raise KeyboardInterrupt


@pytest.mark.parametrize("handler", [signal.SIG_IGN, signal.SIG_DFL, own_handler], ids=["ignored", "default", "own"])
def test_a_call_leaves_the_programs_sigint_handler_in_place(arm, handler):
    # nq holds SIGINT only while it works: the program's handler, whatever it is, is
    # the one in place once a call returned.
    before = signal.signal(signal.SIGINT, handler)
    try:
        arm.joint_degrees()
        assert signal.getsignal(signal.SIGINT) is handler
    finally:
        signal.signal(signal.SIGINT, before)
