#!/usr/bin/env python3
"""The controller's real-time state push: switch it on towards this computer (start_push
also starts the connection again: the library opens its push socket only while a
connection starts, and only when the push is on by then), receive a few states in a
Python callable, and give the controller its own push settings back (stop_push), also
when a step failed: a driver on the same computer receives its state again.
Usage: realtime_push.py [controller address] [port] [this computer's address] [push port]
The push port defaults to 8090, beside the 8089 of a driver that scripts/run started:
a port that another program holds brings this program no state."""
import sys
import threading

import nq

address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
here = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
push_port = int(sys.argv[4]) if len(sys.argv) > 4 else 8090


def describe(what, config):
    on = "on" if config.enable else "off"
    print("%s: %s, to %s:%d every %d ms" % (what, on, config.ip, config.port, config.cycle * 5))


received = []
ten = threading.Event()


# Runs on nq's thread "nq-push", once for every state this arm's controller pushes.
def on_state(state):
    received.append(state)
    if len(received) == 1:
        print("first pushed state: joint 1 at %.2f deg" % state.joint_position[0])
    if len(received) == 10:
        ten.set()


with nq.Arm(address, port) as arm:
    # The controller's settings as they are, kept to be put back.
    before = arm.push_config()
    describe("the controller's push", before)
    try:
        # On, every 5 ms, to this computer's address and port.
        arm.start_push(cycle_ms=5, port=push_port, ip=here)
        describe("while this runs", arm.push_config())
        arm.on_push(on_state)
        ten.wait(2)
        arm.on_push(None)
        # The latest state on demand; nq.NqError NQ_ERR_REALTIME when none came within a
        # second (also when another program holds the push port).
        latest = arm.latest_push()
        print("%d states received; the latest: joint 1 at %.2f deg" % (len(received), latest.joint_position[0]))
    finally:
        if arm.closed:  # the start after switching the push on failed
            arm.restart()
        arm.stop_push()
        describe("restored", arm.push_config())

sys.exit(0 if len(received) >= 10 else 1)
