#!/usr/bin/env python3
"""The same as move_arm.py through the library's C functions (nq.c), as a C program
calls them: statuses are returned, not raised.
Usage: move_arm_c.py [controller address] [port]
Against a real arm, make sure first that these small moves are safe where it stands."""
import ctypes
import sys

from nq import c

address = sys.argv[1] if len(sys.argv) > 1 else "127.0.0.1"
port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080


def ok(step, status):
    if status != c.NQ_OK:
        print("%s failed: status %d (%s)" % (step, status, c.STATUS_NAMES.get(status)), file=sys.stderr)
    return status == c.NQ_OK


def read_state(sock, joint, pose):
    errors = (ctypes.c_uint16 * 24)()
    count = ctypes.c_uint8()
    status = c.Get_Current_Arm_State(sock, joint, ctypes.byref(pose), errors, ctypes.byref(count))
    if not ok("reading the state", status):
        return False
    print("joint 1 at %.2f deg, tool at (%.3f, %.3f, %.3f) m" % (joint[0], *pose.position))
    return True


# Once per process: starts the library's threads; m_nOutTime becomes 3000 ms.
c.NQ_API_Init(0, c.NQ_Callback())
# The connected socket (32 or more) or a status (less than 32).
sock = c.Arm_Socket_Start(address.encode(), port, 5000)
if sock < 32:
    sys.exit("connecting to %s:%d failed: status %d" % (address, port, sock))

joint = (ctypes.c_float * 7)()  # seven places suit six- and seven-joint arms
pose = c.Pose()
if not read_state(sock, joint, pose):
    sys.exit(1)
target = (ctypes.c_float * 7)(*joint)
target[0] += 10
if not ok("the joint move", c.Movej_Cmd(sock, target, 20, 0, 0, True)) or not read_state(sock, joint, pose):
    sys.exit(1)
joint_reached = abs(joint[0] - target[0]) < 0.1

up = c.Pose.from_buffer_copy(pose)
up.position[2] += 0.02
if not ok("the linear move", c.Movel_Cmd(sock, up, 20, 0, 0, True)) or not read_state(sock, joint, pose):
    sys.exit(1)
pose_reached = abs(pose.position[2] - up.position[2]) < 0.001

c.Arm_Socket_Close(sock)
sys.exit(0 if joint_reached and pose_reached else 1)
