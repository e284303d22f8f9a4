"""What the nq.Arm tests share: connected arms, the push switched on, and a watch on
what reaches the C functions."""

import time

import pytest
from conftest import free_udp_port

import nq
from nq import c

# A wait that should end long before this has hung: a child interpreter's start and its first
# arm, seconds alone, took more than 30 s on 8 cores at a load of 55.
HUNG_S = 120


def says(words):
    """Marks a test as the check of these words of GUIDE.md's "From Python" section;
    test_guide_python.py fails when the guide no longer holds them."""

    def mark(test):
        return test

    return mark


def wait_until(predicate, what, seconds=HUNG_S):
    """Polls predicate until it holds; fails the test when it never does."""
    deadline = time.monotonic() + seconds
    while not predicate():
        if time.monotonic() > deadline:
            pytest.fail("never happened: " + what)
        time.sleep(0.01)


@pytest.fixture
def connect():
    """connect(port, host="127.0.0.1"): an nq.Arm, closed after the test."""
    arms = []

    def start(port, host="127.0.0.1"):
        arm = nq.Arm(host, port)
        arms.append(arm)
        return arm

    yield start
    for arm in arms:
        arm.close()


@pytest.fixture
def arm(sim, connect):
    return connect(sim.port)


@pytest.fixture
def arm7(start_sim, connect):
    return connect(start_sim(joints=7).port)


def push_to(arm, port):
    """Has arm's controller push every 5 ms to this computer's `port`."""
    arm.start_push(cycle_ms=5, port=port)


@pytest.fixture
def calls(monkeypatch):
    """calls(name): the list of argument tuples with which nq.c.<name> was called
    from now on; the call itself goes on to the library."""
    seen = {}

    def watch(name):
        real = getattr(c, name)
        seen[name] = []

        def recorder(*args):
            seen[name].append(args)
            return real(*args)

        monkeypatch.setattr(c, name, recorder)
        return seen[name]

    return watch


def pump(source, sink):
    """Copies what source receives to sink until either closes."""
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass


__all__ = ["arm", "arm7", "calls", "connect", "free_udp_port", "pump", "says"]
