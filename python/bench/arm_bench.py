#!/usr/bin/env python3
"""What nq.Arm adds to the library's cost, against the simulated controller.

Times a blocking query (the joint angles) back to back and paced 25 ms apart (as a
control loop asks; median and 99th percentile), forward kinematics one pose a call,
and, with numpy, forward_kinematics_many over a float64 array (numpy in and out),
through nq.Arm and, in a C program built here against the same library, through the C
functions (C's own loop of Algo_Forward_Kinematics_Of); prints both side by side, the
query's ratio, the kinematics' difference per call and the batch's cost a pose against
C's loop. Several rounds alternate between the two, each against a fresh simulated
controller.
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

try:
    import numpy
except ImportError:
    numpy = None

QUERIES, CALLS, ROUNDS = 200, 200000, 3
MANY, MANY_CALLS = 10000, 20  # poses a batch, batches a round
PACED, PACE_MS = 200, 25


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
    args = [program, str(port), str(QUERIES), str(CALLS), str(PACED), str(PACE_MS)]
    out = subprocess.run(args, capture_output=True, text=True, check=True)
    values = {line.split()[0]: [float(v) for v in line.split()[1:]] for line in out.stdout.splitlines()}
    return values["query_us"][0], values["paced_us"], values["fk_of_ns"][0], values["fk_ns"][0]


def percentiles(took):
    took = sorted(took)
    return [took[len(took) // 2], took[len(took) * 99 // 100]]


def python_round(port):
    with nq.Arm("127.0.0.1", port) as arm:
        took = []
        for _ in range(QUERIES):
            start = time.perf_counter_ns()
            arm.joint_degrees()
            took.append((time.perf_counter_ns() - start) / 1e3)
        paced = []
        slot = time.monotonic()
        for _ in range(PACED):
            slot += PACE_MS / 1e3
            time.sleep(max(0.0, slot - time.monotonic()))
            start = time.perf_counter_ns()
            arm.joint_degrees()
            paced.append((time.perf_counter_ns() - start) / 1e3)
        joints = [10.0, -20.0, 30.0, 15.0, 25.0, -5.0]
        forward = arm.forward_kinematics
        start = time.perf_counter_ns()
        for _ in range(CALLS):
            forward(joints)
        fk = (time.perf_counter_ns() - start) / CALLS
        many = None
        if numpy is not None:
            batch = numpy.tile(joints, (MANY, 1))
            start = time.perf_counter_ns()
            for _ in range(MANY_CALLS):
                arm.forward_kinematics_many(batch)
            many = (time.perf_counter_ns() - start) / (MANY * MANY_CALLS)
        return statistics.median(took), percentiles(paced), fk, many


def main():
    c_query, c_paced, c_fk, c_fk_process, py_query, py_paced, py_fk, py_many = [], [], [], [], [], [], [], []
    with tempfile.TemporaryDirectory() as folder:
        program = c_program(folder)
        for _ in range(ROUNDS):
            for side in ("c", "python"):
                sim, port = simulated_controller()
                try:
                    if side == "c":
                        q, p, f, fp = c_round(program, port)
                        c_query.append(q), c_paced.append(p), c_fk.append(f), c_fk_process.append(fp)
                    else:
                        q, p, f, m = python_round(port)
                        py_query.append(q), py_paced.append(p), py_fk.append(f), py_many.append(m)
                finally:
                    sim.terminate()
                    sim.wait()
    cq, pq = statistics.median(c_query), statistics.median(py_query)
    cf, pf = statistics.median(c_fk), statistics.median(py_fk)
    print("blocking query (median of %d, median of %d rounds):" % (QUERIES, ROUNDS))
    print("  C %.1f us, Python %.1f us: Python costs %+.1f %%" % (cq, pq, 100 * (pq - cq) / cq))
    (cpm, cp99), (ppm, pp99) = [[statistics.median(r[k] for r in rounds) for k in (0, 1)] for rounds in (c_paced, py_paced)]
    print("query paced %d ms apart (median and 99th percentile of %d, median of %d rounds):" % (PACE_MS, PACED, ROUNDS))
    print("  C %.1f us / %.1f us, Python %.1f us / %.1f us" % (cpm, cp99, ppm, pp99))
    print("forward kinematics with the arm's own model (Algo_Forward_Kinematics_Of, %d calls a round):" % CALLS)
    print("  C %.2f us, Python %.2f us: Python costs %+.2f us a call" % (cf / 1e3, pf / 1e3, (pf - cf) / 1e3))
    print("  (C with the process's model, Algo_Forward_Kinematics: %.2f us)" % (statistics.median(c_fk_process) / 1e3))
    if numpy is None:
        print("forward_kinematics_many: numpy is not installed, not timed")
        return
    pm = statistics.median(py_many)
    print("forward kinematics of %d poses a call, numpy in and out (forward_kinematics_many), a pose:" % MANY)
    print("  C's own loop %.2f us, Python %.2f us: %.2fx C's" % (cf / 1e3, pm / 1e3, pm / cf))


if __name__ == "__main__":
    main()
