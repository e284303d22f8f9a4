"""What the nq.Arm tests share: connected arms, the push switched on, a second
loopback address for a controller, and a watch on what reaches the C functions."""

import socket
import threading
import time

import pytest
from conftest import free_udp_port

import nq
from nq import c

# A wait that should end long before this has hung.
HUNG_S = 30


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


def push_to(arm, port, restart=True):
    """Has arm's controller push every 5 ms to this computer's `port`; restart: start
    the connection again, so that the library receives it."""
    arm.set_push_config(arm.push_config(), enable=True, port=port, ip="127.0.0.1", cycle=1)
    if restart:
        arm.restart()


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


class SecondAddress:
    """A controller reached at 127.0.0.2: its TCP port forwarded from there, and the
    states it pushes to `udp_port` sent on from 127.0.0.2 to `push_port`."""

    def __init__(self, controller_port, push_port):
        self.listener = socket.create_server(("127.0.0.2", 0))
        self.port = self.listener.getsockname()[1]
        self.udp_in = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp_in.bind(("127.0.0.1", 0))
        self.udp_port = self.udp_in.getsockname()[1]
        self.udp_out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp_out.bind(("127.0.0.2", 0))
        self.sockets = [self.listener, self.udp_in, self.udp_out]
        self.threads = []
        self._start(self._accept, controller_port)
        self._start(self._datagrams, push_port)

    def _start(self, target, *args):
        self.threads.append(threading.Thread(target=target, args=args, daemon=True))
        self.threads[-1].start()

    def _accept(self, controller_port):
        while True:
            try:
                inside, _ = self.listener.accept()
            except OSError:  # shut down
                return
            outside = socket.create_connection(("127.0.0.1", controller_port))
            self.sockets += [inside, outside]
            self._start(pump, inside, outside)
            self._start(pump, outside, inside)

    def _datagrams(self, push_port):
        try:
            while data := self.udp_in.recv(65536):
                self.udp_out.sendto(data, ("127.0.0.1", push_port))
        except OSError:  # shut down
            pass

    def close(self):
        # Shutting a socket down wakes the thread that waits on it; the sockets are
        # closed once no thread uses them.
        for s in list(self.sockets):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for t in list(self.threads):
            t.join(HUNG_S)
        for s in self.sockets:
            s.close()


@pytest.fixture
def second_address():
    """second_address(controller_port, push_port): a SecondAddress, closed after."""
    made = []

    def make(controller_port, push_port):
        made.append(SecondAddress(controller_port, push_port))
        return made[-1]

    yield make
    for m in made:
        m.close()


__all__ = ["arm", "arm7", "calls", "connect", "free_udp_port", "second_address", "says"]
