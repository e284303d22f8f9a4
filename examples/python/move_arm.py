#!/usr/bin/env python3
"""First steps with nq: connect, read the arm's state, make a joint move and a linear
move and wait for each to end, close.
Usage: move_arm.py [controller address] [port]
Against a real arm, make sure first that these small moves are safe where it stands."""
import sys

import nq

address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080

# The first Arm of the process starts the library; the with block closes the connection.
# A failed step raises nq.NqError with the status of nq_status.h.
with nq.Arm(address, port) as arm:
    # Joint angles in degrees (one per joint), the tool pose [x, y, z, rx, ry, rz] in metres and radians.
    state = arm.state()
    x, y, z = state.pose[:3]
    print("joint 1 at %.2f deg, tool at (%.3f, %.3f, %.3f) m," % (state.joints[0], x, y, z))
    print("error codes:", state.errors)

    # Joint 1 by 10 degrees at 20 % speed, waited for until the arm has finished.
    target = list(state.joints)
    target[0] += 10
    arm.movej(target, speed=20)
    joint_reached = abs(arm.joint_degrees()[0] - target[0]) < 0.1

    # The tool 2 cm up in a straight line: the controller turns the joints to keep it on the line.
    before = arm.state()
    up = list(before.pose)
    up[2] += 0.02
    arm.movel(up, speed=20)
    after = arm.state()
    pose_reached = abs(after.pose[2] - up[2]) < 0.001
    print("after the linear move: tool at z %.3f m, joints moved by up to %.2f deg" %
          (after.pose[2], max(abs(a - b) for a, b in zip(after.joints, before.joints))))

sys.exit(0 if joint_reached and pose_reached else 1)
