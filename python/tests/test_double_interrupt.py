"""Ctrl-C pressed twice or more during a blocking move: wherever the later interrupts
land (in the stop, in a thread's start, in close()), the arm is stopped and the
program leaves its with block."""

import queue
import signal
import threading
import time

from arm_support import HUNG_S
from test_interrupt import child

# The second SIGINT this long after the first, in turn.
GAPS_MS = (0, 1, 2, 3, 4, 5, 6, 8, 10, 0)
RUNS = 200

# The main thread only moves and absorbs the KeyboardInterrupts that reach it; a
# thread reads the parent's "run", hands it a fresh Arm, says "moving" once the arm
# moves, and once that Arm is closed reports the controller's trajectory (0: none, the
# arm stopped), then brings the arm back. The next run moves only once the main
# thread has left the with block.
RUNNER = """
import ctypes, queue, signal, sys, threading, time, nq
from nq import c
port = int(sys.argv[1])
watch = nq.Arm("127.0.0.1", port)
jobs = queue.Queue()

def trajectory():
    mode, values = ctypes.c_uint(), (ctypes.c_float * 7)()
    status = c.Get_Current_Trajectory(watch.socket, ctypes.byref(mode), values)
    return mode.value if status == 0 else "status %d" % status

def move(arm):
    with arm:
        arm.movej([90.0, 0, 0, 0, 0, 0], 1)

# The next runs' Arms start while the arm comes back.
ready = queue.Queue(maxsize=2)
threading.Thread(target=lambda: [ready.put(nq.Arm("127.0.0.1", port)) for _ in iter(int, 1)], daemon=True).start()

def drive():
    for line in sys.stdin:
        arm = ready.get()
        jobs.put(lambda: move(arm))
        while watch.joint_degrees()[0] < 0.05:
            time.sleep(0.002)
        print("moving", flush=True)
        while not arm.closed:
            time.sleep(0.002)
        print("left", trajectory(), flush=True)
        watch.movej([0.0] * 6, 100)
    jobs.put(None)

threading.Thread(target=drive, daemon=True).start()

# Python's own handler, but for interrupts that reach this harness after the with block
# was left (a program's code after it would get them as ever). nq hands on an interrupt
# it held without a frame.
def interrupt(signum, frame):
    if frame is None:
        raise KeyboardInterrupt
    while frame is not None and frame.f_code.co_name != "move":
        frame = frame.f_back
    if frame is not None:
        raise KeyboardInterrupt

signal.signal(signal.SIGINT, interrupt)
while True:
    try:
        job = jobs.get()
        if job is None:
            break
        job()
    except KeyboardInterrupt:
        pass
"""


def reader(process):
    """next_line(): the child's next line, or "stuck" when none came within HUNG_S."""
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line.strip()) for line in process.stdout], daemon=True).start()

    def next_line():
        try:
            return lines.get(timeout=HUNG_S)
        except queue.Empty:
            return "stuck"

    return next_line


def test_interrupts_in_quick_succession_stop_the_arm_and_leave_the_with_block(sim):
    process = child(RUNNER, sim.port)
    next_line = reader(process)
    outcomes = []
    for run in range(RUNS):
        gap = GAPS_MS[run % len(GAPS_MS)] / 1000
        process.stdin.write("run\n")
        process.stdin.flush()
        line = next_line()
        assert line == "moving", (run, line, process.stderr.read() if process.poll() is not None else "")
        process.send_signal(signal.SIGINT)
        time.sleep(gap)
        process.send_signal(signal.SIGINT)
        outcomes.append((gap, next_line()))
        if outcomes[-1][1] == "stuck":
            break
    process.stdin.close()
    assert [o for o in outcomes if o[1] != "left 0"] == []
    assert process.wait(HUNG_S) == 0
