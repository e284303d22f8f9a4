"""What each surface starts: its simulated controllers and the processes watched.

  lib      nq_soak_load with one connection, and another with three
  python   py_load.py (nq.Arm) with two arms
  driver   nq_driver, with ros_load.py sending FollowJointTrajectory goals back to back
  control  ros2_control_node with NqSystem and joint_trajectory_controller for one arm,
           ros_load.py sending goals and carrying out the documented recovery
  control2 the same with two arms under one controller_manager
"""
import os
import sys

from loads import free_udp_port, start_load
from sims import Sim

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "testing", "ros"))
from ros_domain import Domain  # noqa: E402
SURFACES = ("lib", "python", "driver", "control", "control2")


class Context:
    def __init__(self, build, net, log, say):
        self.build, self.net, self.log, self.say = build, net, log, say
        self.sims = []
        self.next_port = 18080
        self.background = []  # launches, stopped after the loads
        # A ROS domain of its own, held for the soak's life under the lock the tests take theirs
        # with: a test run beside it never sees the soak's nodes, nor the soak a test's.
        self.ros_domain = Domain()
        self.domain = self.ros_domain.id

    def sim(self, joints=6, port=None):
        if port is None:
            port, self.next_port = self.next_port, self.next_port + 1
        sim = Sim(os.path.join(self.build, "testing", "sim_controller"), self.net, port, joints, self.log)
        self.sims.append(sim)
        return sim

    def stop_background(self):
        if self.background:
            import ros_surfaces

            ros_surfaces.stop_background(self)

    def arm_argument(self, sim):
        return "%s:%d:%d" % (self.net.there, sim.port, free_udp_port())


def lib(ctx):
    binary = os.path.join(ctx.build, "bench", "soak", "nq_soak_load")
    if not os.access(binary, os.X_OK):
        raise SystemExit("soak: %s is missing: build with -DNQ_BENCH=ON" % binary)
    watched = []
    for name, arms in (("lib1", 1), ("lib3", 3)):
        command = [binary, "--here", ctx.net.here]
        for _ in range(arms):
            command += ["--arm", ctx.arm_argument(ctx.sim())]
        watched.append(start_load(name, command, os.environ.copy(), ctx.log))
    return watched


def python(ctx):
    env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "python") + os.pathsep + HERE,
               NQ_LIBRARY=os.path.join(ctx.build, "nq_service", "libNQ_Service.so.4"),
               NQ_PUSH_RELAY=os.path.join(ctx.build, "python", "libnq_push_relay.so"), PYTHONDONTWRITEBYTECODE="1")
    command = ["/usr/bin/python3", os.path.join(HERE, "py_load.py"), "--here", ctx.net.here]
    for _ in range(2):
        command += ["--arm", ctx.arm_argument(ctx.sim())]
    return [start_load("python", command, env, ctx.log)]


def start(surface, ctx):
    if surface in ("driver", "control", "control2"):
        import ros_surfaces

        return getattr(ros_surfaces, surface)(ctx)
    return getattr(sys.modules[__name__], surface)(ctx)
