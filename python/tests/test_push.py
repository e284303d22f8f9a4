"""Pushed states reach each Arm's callable: its own controller's states, on the
thread nq-push, without ever making the library's push thread wait for the
interpreter; a callable that raises is reported once for each kind and the push
goes on."""

import ctypes
import logging
import statistics
import sys
import threading
import time

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import HUNG_S, push_to, says, wait_until

from nq import c, push


class Received:
    """The states a callable got; waits for one that `predicate` accepts."""

    def __init__(self):
        self.states = []
        self.changed = threading.Condition()

    def __call__(self, state):
        with self.changed:
            self.states.append(state)
            self.changed.notify_all()

    def wait_for(self, predicate, what):
        with self.changed:
            if not self.changed.wait_for(lambda: any(predicate(s) for s in self.states), HUNG_S):
                pytest.fail("no pushed state " + what)

    def wait_for_more(self, count, what):
        with self.changed:
            if not self.changed.wait_for(lambda: len(self.states) >= count, HUNG_S):
                pytest.fail("no more pushed states " + what)

    def first_joints(self, target):
        """Joint 1 of the states before the first at `target`, and of those from it on: a
        state pushed before the move ended may come in after the move returned."""
        with self.changed:
            firsts = [round(s.joint_position[0], 3) for s in self.states]
        at = firsts.index(target) if target in firsts else len(firsts)
        return set(firsts[:at]), set(firsts[at:])


@says("`arm.latest_push()` reads the latest state the process received")
@says("so the state's `arm_ip` is `None`")
@pytest.mark.parametrize("joints", [6, 7])
def test_the_callable_gets_each_state_with_one_value_per_joint(start_sim, connect, joints):
    sim = start_sim(joints=joints)
    arm = connect(sim.port)
    push_to(arm, free_udp_port())
    received = Received()
    arm.on_push(received)
    target = [5.0, 4.0, 3.0, 2.0, 1.0, 0.5, 0.25][:joints]
    arm.movej(target, 50)
    received.wait_for(lambda s: s.joint_position == target, "at the move's target")
    state = received.states[-1]
    assert (state.arm_ip, len(state.joint_en_flag), state.err) == ("127.0.0.1", joints, [0])
    latest = arm.latest_push()
    assert (latest.joint_position, latest.arm_ip) == (target, None)
    # Another start clears the library's callback; nq gives it back.
    connect(sim.port)
    received.wait_for_more(len(received.states) + 10, "after another arm's start")
    arm.restart()
    received.wait_for_more(len(received.states) + 10, "after the arm's own start")


@says("A function that raises (`SystemExit` and `KeyboardInterrupt` included) is logged once for each kind of exception")
def test_a_callable_that_raises_is_reported_once_for_each_kind_and_the_push_goes_on(arm, caplog):
    push_to(arm, free_udp_port())
    kinds = [SystemExit] * 10 + [KeyboardInterrupt] * 10 + [ValueError] * 10
    calls = []

    def failing(state):
        calls.append(state)
        raise kinds[min(len(calls), len(kinds)) - 1]("bad state")

    before = push.failures()
    with caplog.at_level(logging.ERROR, logger="nq.push"):
        arm.on_push(failing)
        wait_until(lambda: push.failures() - before > len(kinds), "the push going on after the callable raised")
        arm.on_push(None)
    reported = [r.exc_info[0] for r in caplog.records if r.name == "nq.push"]
    assert reported == [SystemExit, KeyboardInterrupt, ValueError]


@says("the library's UDP thread never waits for Python")
def test_the_push_goes_on_while_a_thread_holds_the_interpreter_in_a_library_call(arm):
    push_to(arm, free_udp_port())
    arm.on_push(lambda state: None)
    # The arm moves slowly, so that every state the controller pushes is a new one.
    arm.movej([90.0] + [0.0] * 5, 1, block=False)
    # Calls through PyDLL keep the interpreter's lock; with a long switch interval no
    # other Python thread runs until this one gives it back.
    holding = ctypes.PyDLL(c.lib._name)
    latest = holding.Get_Realtime_Arm_Joint_State
    latest.argtypes, latest.restype = (ctypes.POINTER(c.RobotStatus),), ctypes.c_int
    state = c.RobotStatus()
    seen = set()
    interval = sys.getswitchinterval()
    sys.setswitchinterval(10 * HUNG_S)
    try:
        deadline = time.monotonic() + HUNG_S
        while len(seen) < 5 and time.monotonic() < deadline:
            if latest(ctypes.byref(state)) == 0:
                seen.add(state.joint_position[0])
            holding.sleep_cp(10)
    finally:
        sys.setswitchinterval(interval)
        arm.stop()
    assert len(seen) >= 5, "the library's push thread stood still while this thread held the interpreter"


# Where the second controller lies and where it pushes, beside a first one on 127.0.0.1.
PLACES = {
    "two ports": ("127.0.0.1", "own port"),
    "two addresses, one port": ("127.0.0.2", "same port"),
}


def two_controllers(start_sim, connect, address, port):
    """Two arms pushing to this process, the first (six joints) with joint 1 at 10
    degrees, the second (seven joints) at -20, the second's controller at `address`
    pushing to the first's port or its own."""
    ports = [free_udp_port()] * 2 if port == "same port" else [free_udp_port(), free_udp_port()]
    a = connect(start_sim().port)
    second = start_sim(joints=7, address=address)
    b = connect(second.port, host=address)
    # From all zero, so that each arm's way to its target is told apart from the other's.
    a.movej([0.0] * 6, 100)
    b.movej([0.0] * 7, 100)
    push_to(a, ports[0])
    push_to(b, ports[1])
    a.movej([10.0] + [0.0] * 5, 100)
    b.movej([-20.0] + [0.0] * 6, 100)
    return a, b


@says("each Arm's function receives its own controller's states, whether the controllers push to different ports")
@pytest.mark.parametrize("address,port", PLACES.values(), ids=PLACES.keys())
def test_two_arms_each_get_their_own_controllers_states(start_sim, connect, address, port):
    a, b = two_controllers(start_sim, connect, address, port)
    got_a, got_b = Received(), Received()
    a.on_push(got_a)
    b.on_push(got_b)
    got_a.wait_for(lambda s: s.joint_position[0] == 10.0, "from the first arm")
    got_b.wait_for(lambda s: s.joint_position[0] == -20.0, "from the second arm")
    got_a.wait_for_more(len(got_a.states) + 50, "from the first arm")
    got_b.wait_for_more(len(got_b.states) + 50, "from the second arm")
    for got, target in ((got_a, 10.0), (got_b, -20.0)):
        on_the_way, arrived = got.first_joints(target)
        # Those that came earlier lie on this arm's own way from 0 to its target.
        assert arrived == {target} and all(0 <= joint / target < 1 for joint in on_the_way)
    assert {s.arm_ip for s in got_b.states} == {address} and len(got_b.states[-1].joint_position) == 7


def test_stop_push_puts_back_the_push_settings_start_push_found(arm):
    before = vars(arm.push_config())
    push_to(arm, free_udp_port())
    push_to(arm, free_udp_port())
    assert vars(arm.push_config()) != before
    arm.stop_push()
    assert vars(arm.push_config()) == before


@says("When they fall behind, 64 states wait; each newer state then drops the oldest.")
def test_a_callable_that_falls_behind_gets_the_newest_states(arm):
    push_to(arm, free_udp_port())
    # Joint 1 turns slowly: each state's angle is larger than the one before.
    arm.movej([90.0] + [0.0] * 5, 1, block=False)
    wait_until(lambda: arm.joint_degrees()[0] > 0.05, "the move started")
    release = threading.Event()
    angles = []

    def slow(state):
        angles.append(state.joint_position[0])
        release.wait(HUNG_S)

    dropped = push.dropped()
    arm.on_push(slow)
    wait_until(lambda: push.dropped() >= dropped + 100, "states dropped while the callable waited")
    release.set()
    wait_until(lambda: len(angles) > 64, "the states that waited")
    arm.stop()
    waited = angles[1:65]
    # The angle turned between two pushes (the median: a stalled push does not count).
    step = statistics.median(b - a for a, b in zip(waited, waited[1:]))
    # Between the state the callable held and the oldest that waited, 100 or more were dropped.
    assert step > 0 and waited[0] - angles[0] > 50 * step


@says("Arms whose controllers share an address and push to one port each receive the states of all of them")
def test_arms_whose_controllers_share_an_address_and_port_each_get_the_states_of_both(start_sim, connect):
    a, b = two_controllers(start_sim, connect, "127.0.0.1", "same port")
    got_a, got_b = Received(), Received()
    a.on_push(got_a)
    b.on_push(got_b)
    for got in (got_a, got_b):
        got.wait_for(lambda s: s.joint_position[0] == 10.0, "of the first controller")
        got.wait_for(lambda s: s.joint_position[0] == -20.0, "of the second controller")
