#!/usr/bin/env python3
"""Forward and inverse kinematics of the connected arm: the library takes the arm model
from the controller when the connection starts, then computes locally.
Usage: kinematics.py [controller address] [port]"""
import math
import sys

import nq

address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080

with nq.Arm(address, port) as arm:
    joints = arm.joint_degrees()
    # Forward: joint angles (degrees) to the tool's pose in the work frame (metres, radians).
    tool = arm.forward_kinematics(joints)
    print("tool at (%.4f, %.4f, %.4f) m, rx ry rz (%.4f, %.4f, %.4f) rad" % tuple(tool))

    # Inverse: the joints that put the tool 2 cm lower with the same orientation,
    # searched from the present ones (nq.NqError NQ_ERR_NO_SOLUTION when out of reach).
    lower = list(tool)
    lower[2] -= 0.02
    solution = arm.inverse_kinematics(lower, joints)
    print("joints for it: " + " ".join("%.2f" % j for j in solution) + " deg")

    # Back through forward kinematics, the solution lands on the target.
    miss = math.dist(arm.forward_kinematics(solution)[:3], lower[:3])
    print("the solution misses the target by %.6f m" % miss)

sys.exit(0 if miss < 0.001 else 1)
