#!/usr/bin/env python3
"""What each of nq's own steps around a paced query costs, cold and warm.

A paced query (the joint angles, as a control loop asks every 25 ms) passes through
nq's steps around the library call: the method's arguments and out-parameter, the
hold of SIGINT, the connection's hold of its number, the call handed to a worker and
the status and result read back. Each step is timed on its own, against the simulated
controller: cold, once after a 25 ms sleep (the median of SAMPLES such), and warm, back
to back (the median of WARM). The whole query is timed the same way, and nq's path
with the library call replaced by one that returns at once.
Usage: query_steps.py [build dir] (a build without sanitizers; default build/run, which scripts/run builds)
"""
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "run"))
os.environ.setdefault("NQ_LIBRARY", os.path.join(BUILD, "nq_service", "libNQ_Service.so"))
os.environ.setdefault("NQ_PUSH_RELAY", os.path.join(BUILD, "python", "libnq_push_relay.so"))
sys.path.insert(0, os.path.join(ROOT, "python"))

import nq  # noqa: E402
from nq import _calls, _checks, c  # noqa: E402

SAMPLES, WARM, PACE_S = 100, 2000, 0.025


def timed(step):
    start = time.perf_counter_ns()
    step()
    return time.perf_counter_ns() - start


def cold_and_warm(step):
    """Median ns of step() once after a pause, and back to back."""
    cold = []
    for _ in range(SAMPLES):
        time.sleep(PACE_S)
        cold.append(timed(step))
    for _ in range(100):
        step()
    warm = [timed(step) for _ in range(WARM)]
    return statistics.median(cold), statistics.median(warm)


def steps(arm):
    hold = _calls.hold

    def holding():
        with hold():
            pass

    def connection():
        use = arm._enter()
        use.conn.leave(use)

    out = _checks.Floats7()
    noop = lambda: 0  # noqa: E731

    def no_library_call(real=c.Get_Joint_Degree):
        c.Get_Joint_Degree = lambda sock, joints: 0
        try:
            arm.joint_degrees()
        finally:
            c.Get_Joint_Degree = real

    return {
        "nothing (the clock itself)": lambda: None,
        "out-parameter (Floats7())": _checks.Floats7,
        "hold of SIGINT (enter and exit)": holding,
        "connection's number (enter and leave)": connection,
        "call record (_calls.Call)": lambda: _calls.Call(noop, (), None),
        "worker hand-off and wait (_calls.run, nothing to do)": lambda: _calls.run(noop),
        "result read (list of the joints)": lambda: list(out[: arm.joint_count]),
        "nq's path, the library call returning at once": no_library_call,
        "the whole query (joint_degrees())": arm.joint_degrees,
    }


def main():
    sim = subprocess.Popen([os.path.join(BUILD, "testing", "sim_controller"), "--port", "0"], stdout=subprocess.PIPE,
                           text=True)  # fmt: skip
    try:
        port = int(sim.stdout.readline().split("127.0.0.1:")[1].split()[0])
        with nq.Arm("127.0.0.1", port) as arm:
            print("%-55s %10s %10s" % ("step (median ns)", "cold", "warm"))
            for name, step in steps(arm).items():
                cold, warm = cold_and_warm(step)
                print("%-55s %10.0f %10.0f" % (name, cold, warm))
    finally:
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    main()
