"""Fixtures shared by the Python tests: the simulated controller on a free port.

CTest names this build's programs in the environment: NQ_SIM_CONTROLLER (the simulated
controller), NQ_LIBRARY (the library nq loads), NQ_INCLUDE_DIR (its headers), NQ_CXX
(the compiler that built it).
"""

import os
import subprocess
import threading

import pytest

from free_port import free_udp_port  # noqa: F401 (the tests take it from here)


def _child_env():
    # The interpreter's preloaded sanitizer runtime is for the interpreter, not for
    # the programs it starts: they carry their own.
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    return env


class SimController:
    """A running sim_controller; port is the TCP port it listens on."""

    def __init__(self, joints=6, address="127.0.0.1"):
        self.process = subprocess.Popen(
            [os.environ["NQ_SIM_CONTROLLER"], "--port", "0", "--joints", str(joints), "--address", address],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=_child_env())
        line = self.process.stdout.readline()
        # "sim_controller: listening on <address>:<port> (<n> joints); Ctrl-C stops it"
        if "listening on" not in line:
            self.process.kill()
            raise RuntimeError("sim_controller did not start: %r" % line)
        self.address = address
        self.port = int(line.split(address + ":")[1].split()[0])
        # Whatever it prints later is read, so a full pipe never stops it.
        self.output = []
        threading.Thread(target=lambda: self.output.extend(self.process.stdout), daemon=True).start()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


@pytest.fixture
def start_sim():
    """Starts simulated controllers (start_sim(joints=6, address="127.0.0.1")); all stop
    after the test."""
    started = []

    def start(joints=6, address="127.0.0.1"):
        sim = SimController(joints, address)
        started.append(sim)
        return sim

    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(start_sim):
    """One simulated six-joint controller."""
    return start_sim()
