#!/usr/bin/env python3
"""A peripheral: the gripper at the arm's end. Open it to a position, wait until it is
there, read its state back. Positions, speeds and forces are the controller's own
integers, passed unchanged.
Usage: gripper.py [controller address] [port]"""
import sys

import nq

address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
position = 500

with nq.Arm(address, port) as arm:
    # block waits for the gripper's finish notice, here at most 5 seconds.
    arm.set_gripper_position(position, block=True, timeout=5)
    state = arm.gripper_state()

print(
    "gripper at %d (asked for %d), error %d, temperature %d" % (state.actpos, position, state.error, state.temperature)
)
sys.exit(0 if state.error == 0 else 1)
