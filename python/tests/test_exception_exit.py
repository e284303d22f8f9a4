"""Leaving a with block on an exception stops what its Arm set moving; a normal exit
lets the arm finish. And whatever way a KeyboardInterrupt takes out of nq's handling
of SIGINT, the stop was sent before it."""

import signal
import time

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, says, wait_until
from test_double_interrupt import reader
from test_interrupt import HeldController, child, trajectory

from nq import _calls

RUNS = 40
# The arm is still within a second of the interrupt. What is measured also holds the child's wake,
# its stop's round trip and this process's read and query, which a busy machine stretches: the
# bound tells a stop sent before the KeyboardInterrupt left from a move left running (minutes).
STILL_WITHIN_S = 10.0

# Each line of input is one run: the with block starts what argv[2] says on its Arm,
# then the program sleeps until SIGINT; the KeyboardInterrupt is caught outside.
LEFT_ON_CTRL_C = """
import faulthandler, signal, sys, time, nq
faulthandler.register(signal.SIGUSR1, all_threads=True)
signal.signal(signal.SIGINT, signal.default_int_handler)  # also when started with SIGINT ignored
port = int(sys.argv[1])
other = nq.Arm("127.0.0.1", port)
def run():
    with nq.Arm("127.0.0.1", port) as arm:
        exec(sys.argv[2])
        print("sleeping", flush=True)
        time.sleep(600)
for line in sys.stdin:
    try:
        run()
        print("not interrupted", flush=True)
    except KeyboardInterrupt as error:
        print("left:", error, flush=True)
"""

STARTS = {
    "movej block=False": "arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)",
    # Another Arm's paused move, which this Arm's resume() sets going again.
    "resume": "other.movej([90.0, 0, 0, 0, 0, 0], 1, block=False); other.pause(); arm.resume()",
}


def stuck(process, line):
    """What the child said on stderr, once it is ended, when it said nothing more."""
    if line != "stuck":
        return ""
    process.send_signal(signal.SIGUSR1)  # its threads' stacks
    time.sleep(1)
    process.kill()
    return process.stderr.read()[-4000:]


def still(watch):
    """Whether the arm runs no trajectory and its joints hold."""
    if trajectory(watch) != 0:
        return False
    held = watch.joint_degrees()
    time.sleep(0.3)
    return watch.joint_degrees() == held


@says("Leaving a `with` block on an exception (Ctrl-C included) stops first what that Arm set moving")
@pytest.mark.parametrize("start", STARTS.values(), ids=STARTS.keys())
def test_ctrl_c_in_the_programs_own_code_leaves_the_arm_still(sim, connect, start):
    watch = connect(sim.port)
    process = child(LEFT_ON_CTRL_C, sim.port, start)
    next_line = reader(process)
    late = []
    for run in range(RUNS):
        process.stdin.write("run\n")
        process.stdin.flush()
        line = next_line()
        assert line == "sleeping", (run, line, stuck(process, line))
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        line = next_line()
        assert line.startswith("left:") and "the arm was stopped" in line, (run, line, stuck(process, line))
        stopped = trajectory(watch) == 0
        if time.monotonic() - sent > STILL_WITHIN_S:
            late.append(run)
        assert stopped and still(watch), (run, line)
    assert late == []
    process.stdin.close()
    assert process.wait(HUNG_S) == 0


NORMAL_EXIT = """
import sys, nq
with nq.Arm("127.0.0.1", int(sys.argv[1])) as arm:
    arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)
print("left", flush=True)
"""


@says("A normal exit of the block lets the arm finish what it was told to do")
def test_a_normal_exit_lets_the_arm_finish_its_move(sim, connect):
    watch = connect(sim.port)
    process = child(NORMAL_EXIT, sim.port)
    out, err = process.communicate(timeout=HUNG_S)
    assert out.split() == ["left"], err
    assert trajectory(watch) != 0
    watch.stop()


def test_an_exception_from_a_query_only_arm_stops_nothing(sim, connect):
    # The arm moves at another Arm's command: an Arm that only asked leaves it moving.
    mover = connect(sim.port)
    mover.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)
    with pytest.raises(ValueError) as raised:
        with connect(sim.port) as asker:
            asker.joint_degrees()
            raise ValueError("the program's own")
    assert trajectory(mover) != 0 and str(raised.value) == "the program's own"
    mover.stop()


def test_an_exception_leaving_the_block_stops_the_arm_and_says_so(sim, connect):
    watch = connect(sim.port)
    with pytest.raises(ValueError) as raised:
        with connect(sim.port) as arm:
            arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)
            raise ValueError("the program's own")
    assert still(watch)
    assert any("the arm was stopped (Move_Stop_Cmd acknowledged)" in note for note in raised.value.__notes__)


def test_a_finished_blocking_move_leaves_nothing_to_stop(sim, connect, calls):
    stops = calls("Move_Stop_Cmd_Block")
    with pytest.raises(ValueError):
        with connect(sim.port) as arm:
            arm.movej([1.0, 0, 0, 0, 0, 0], 100)
            raise ValueError("after the move")
    assert stops == []


JOG_LEFT_ON_CTRL_C = """
import faulthandler, signal, sys, time, nq
faulthandler.register(signal.SIGUSR1, all_threads=True)
signal.signal(signal.SIGINT, signal.default_int_handler)  # also when started with SIGINT ignored
with nq.Arm("127.0.0.1", int(sys.argv[1])) as arm:
    arm.jog_joint(1, 1, 10)
    print("sleeping", flush=True)
    try:
        time.sleep(600)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        raise
"""


@says("a jog is ended by `Teach_Stop_Cmd`")
def test_ctrl_c_after_a_jog_ends_the_jog(sim):
    held = HeldController(sim.port, held=False)
    process = child(JOG_LEFT_ON_CTRL_C, held.port)
    assert process.stdout.readline().strip() == "sleeping", process.stderr.read()
    held.hold()  # what the program sends from now on waits here
    process.send_signal(signal.SIGINT)
    wait_until(lambda: b"set_stop_teach" in held.waiting, "the stop of the jog")
    held.release()
    out, err = process.communicate(timeout=HUNG_S)
    assert "Teach_Stop_Cmd acknowledged" in err and b"set_arm_stop" not in held.waiting, err


def pause_a_move(other):
    other.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)
    other.pause()


# Ctrl-C exactly as nq's hold of SIGINT ends, after the call's interrupts were taken
# up: (what comes before, the call).
AT_THE_HOLDS_END = {
    "movej block=False": (None, lambda arm: arm.movej([90.0, 0, 0, 0, 0, 0], 1, block=False)),
    "resume": (pause_a_move, lambda arm: arm.resume()),
}


@pytest.mark.parametrize("before,send", AT_THE_HOLDS_END.values(), ids=AT_THE_HOLDS_END.keys())
def test_ctrl_c_as_the_hold_of_sigint_ends_stops_the_arm(sim, connect, monkeypatch, before, send):
    arm, other = connect(sim.port), connect(sim.port)
    if before is not None:
        before(other)
    taken = _calls.take_noted

    def then_interrupted():
        taken()
        monkeypatch.undo()  # once
        signal.raise_signal(signal.SIGINT)  # noted: the hold is still on

    monkeypatch.setattr(_calls, "take_noted", then_interrupted)
    before_handler = signal.signal(signal.SIGINT, signal.default_int_handler)  # also where SIGINT is ignored
    try:
        with pytest.raises(KeyboardInterrupt, match="interrupted on the .*: the arm was stopped"):
            send(arm)
    finally:
        signal.signal(signal.SIGINT, before_handler)
    assert still(other)
