"""What each surface starts: its simulated controllers and the processes watched.

  lib      nq_soak_load with one connection, and another with three
  python   py_load.py (nq.Arm) with two arms
  driver   nq_driver, with ros_load.py sending FollowJointTrajectory goals back to back
  control  ros2_control_node with NqSystem and the whole arm's controllers for one arm with
           its gripper, ros_load.py sending trajectory and gripper goals and output commands
           and carrying out the documented recovery
  control2 the same with two arms under one controller_manager
"""
import os
import shutil
import sys
import tempfile

from loads import free_udp_port, start_load
from sims import Sim

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "testing", "ros"))
from ros_domain import Domain  # noqa: E402
SURFACES = ("lib", "python", "driver", "control", "control2")
ROS_SURFACES = ("driver", "control", "control2")


def _built(build, surface):
    """The files of the build a surface runs."""
    files = [os.path.join(build, "testing", "sim_controller")]
    if surface == "lib":
        files.append(os.path.join(build, "bench", "soak", "nq_soak_load"))
    elif surface == "python":
        files += [os.path.join(build, "nq_service", "libNQ_Service.so.4"),
                  os.path.join(build, "python", "libnq_push_relay.so")]
    return files


def missing(surface, build):
    """The line naming what the surface needs and this machine lacks, or None."""
    for path in _built(build, surface):
        if not os.path.exists(path):
            return "%s is missing: build with -DNQ_BENCH=ON (docs/soak.md)" % path
    if surface in ROS_SURFACES and shutil.which("ros2") is None:
        return "the ROS 2 surfaces need ROS 2 Humble and the workspace's install sourced"
    return None


class Context:
    """What the surfaces started, each kept here as soon as it runs so that a start failing
    halfway still leaves it to be stopped."""

    def __init__(self, build, net, log, say, stopping):
        self.build, self.net, self.log, self.say, self.stopping = build, net, log, say, stopping
        self.sims = []
        self.watched = []
        self.next_port = 18080
        self.background = []  # launches, stopped after the loads
        self.scratch_dir = None
        # A ROS domain of its own, held for the soak's life under the lock the tests take theirs
        # with: a test run beside it never sees the soak's nodes, nor the soak a test's.
        self.ros_domain = Domain()
        self.domain = self.ros_domain.id

    def sim(self, joints=6, port=None, options=()):
        if port is None:
            port, self.next_port = self.next_port, self.next_port + 1
        sim = Sim(os.path.join(self.build, "testing", "sim_controller"), self.net, port, joints, self.log,
                  self.stopping, options)
        self.sims.append(sim)
        return sim

    def watch(self, watched):
        self.watched.append(watched)

    def scratch(self):
        """A folder of the soak's own for the files it writes, removed at its end."""
        if self.scratch_dir is None:
            self.scratch_dir = tempfile.mkdtemp(prefix="nq_soak_")
        return self.scratch_dir

    def remove_scratch(self):
        if self.scratch_dir is not None:
            shutil.rmtree(self.scratch_dir)
            self.scratch_dir = None

    def stop_background(self):
        if self.background:
            import ros_surfaces

            ros_surfaces.stop_background(self)

    def arm_argument(self, sim):
        return "%s:%d:%d" % (self.net.there, sim.port, free_udp_port())


def lib(ctx):
    _, binary = _built(ctx.build, "lib")
    for name, arms in (("lib1", 1), ("lib3", 3)):
        command = [binary, "--here", ctx.net.here]
        for _ in range(arms):
            command += ["--arm", ctx.arm_argument(ctx.sim())]
        ctx.watch(start_load(name, command, os.environ.copy(), ctx.log))


def python(ctx):
    _, library, relay = _built(ctx.build, "python")
    env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE, "python") + os.pathsep + HERE, NQ_LIBRARY=library,
               NQ_PUSH_RELAY=relay, PYTHONDONTWRITEBYTECODE="1")
    command = ["/usr/bin/python3", os.path.join(HERE, "py_load.py"), "--here", ctx.net.here]
    for _ in range(2):
        command += ["--arm", ctx.arm_argument(ctx.sim())]
    ctx.watch(start_load("python", command, env, ctx.log))


def start(surface, ctx):
    """Starts the surface's controllers and processes, each kept in ctx as it starts."""
    if surface in ROS_SURFACES:
        import ros_surfaces

        return getattr(ros_surfaces, surface)(ctx)
    return getattr(sys.modules[__name__], surface)(ctx)
