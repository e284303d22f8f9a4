#!/usr/bin/env python3
"""What nq.Arm adds to the library's cost, against the simulated controller.

Times a blocking query (the joint angles) and forward kinematics through nq.Arm and,
in a C program built here against the same library, through the C functions; prints
both, the query's ratio and the kinematics' difference per call. Several rounds
alternate between the two, each against a fresh simulated controller.
Usage: arm_bench.py [build dir] (a build without sanitizers; default build/run, which scripts/run builds)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "run"))
LIBRARY_DIR = os.path.join(BUILD, "nq_service")
os.environ.setdefault("NQ_LIBRARY", os.path.join(LIBRARY_DIR, "libNQ_Service.so"))
os.environ.setdefault("NQ_PUSH_RELAY", os.path.join(BUILD, "python", "libnq_push_relay.so"))
sys.path.insert(0, os.path.join(ROOT, "python"))

import nq  # noqa: E402

QUERIES, CALLS, ROUNDS = 200, 200000, 3


def simulated_controller():
    sim = subprocess.Popen(
        [os.path.join(BUILD, "testing", "sim_controller"), "--port", "0"], stdout=subprocess.PIPE, text=True
    )
    line = sim.stdout.readline()
    return sim, int(line.split("127.0.0.1:")[1].split()[0])


def c_program(folder):
    program = os.path.join(folder, "c_side")
    subprocess.run(
        ["cc", "-std=c11", "-D_POSIX_C_SOURCE=200809L", "-O2", "-Wall", "-Wextra",
         "-I", os.path.join(ROOT, "nq_service", "include"),
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "c_side.c"), "-o", program,
         "-L", LIBRARY_DIR, "-lNQ_Service", "-Wl,-rpath," + LIBRARY_DIR],
        check=True,
    )
    return program


def c_round(program, port):
    out = subprocess.run([program, str(port), str(QUERIES), str(CALLS)], capture_output=True, text=True, check=True)
    values = dict(line.split() for line in out.stdout.splitlines())
    return float(values["query_us"]), float(values["fk_ns"])


def python_round(port):
    with nq.Arm("127.0.0.1", port) as arm:
        took = []
        for _ in range(QUERIES):
            start = time.perf_counter_ns()
            arm.joint_degrees()
            took.append((time.perf_counter_ns() - start) / 1e3)
        joints = [10.0, -20.0, 30.0, 15.0, 25.0, -5.0]
        forward = arm.forward_kinematics
        start = time.perf_counter_ns()
        for _ in range(CALLS):
            forward(joints)
        return statistics.median(took), (time.perf_counter_ns() - start) / CALLS


def main():
    c_query, c_fk, py_query, py_fk = [], [], [], []
    with tempfile.TemporaryDirectory() as folder:
        program = c_program(folder)
        for _ in range(ROUNDS):
            for side in ("c", "python"):
                sim, port = simulated_controller()
                try:
                    if side == "c":
                        q, f = c_round(program, port)
                        c_query.append(q), c_fk.append(f)
                    else:
                        q, f = python_round(port)
                        py_query.append(q), py_fk.append(f)
                finally:
                    sim.terminate()
                    sim.wait()
    cq, pq = statistics.median(c_query), statistics.median(py_query)
    cf, pf = statistics.median(c_fk), statistics.median(py_fk)
    print("blocking query (median of %d, median of %d rounds):" % (QUERIES, ROUNDS))
    print("  C %.1f us, Python %.1f us: Python costs %+.1f %%" % (cq, pq, 100 * (pq - cq) / cq))
    print("forward kinematics (%d calls a round):" % CALLS)
    print("  C %.2f us, Python %.2f us: Python costs %+.2f us a call" % (cf / 1e3, pf / 1e3, (pf - cf) / 1e3))


if __name__ == "__main__":
    main()
