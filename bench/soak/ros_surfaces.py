"""The ROS 2 surfaces: the launch files users run, against controllers in the soak's
namespace, with ros_load.py sending goals. The process watched is the node itself
(nq_driver, ros2_control_node), found among the launch's children. Needs ROS 2
(Humble or Jazzy: the controllers are the distribution's, ros_distribution.py) and the
workspace's install sourced."""
import os
import signal
import subprocess

import time

import ros_distribution
from commands import Failed, Interrupted, run
from loads import Lines, Watched, free_udp_port

HERE = os.path.dirname(os.path.abspath(__file__))
JOINTS = ["joint%d" % j for j in range(1, 7)]
MODEL = "nq41"
# An object between the gripper's fingers, in the controller's units (1 closed to 1000 open):
# a grasp stops on it. nq_urdf's finger travel (0.04 m) maps that range onto metres.
OBJECT_UNITS = 400
FINGER_TRAVEL_M = 0.04
# The GPIOs' command interfaces, in the order the description gives them (nq_description.h).
OUTPUTS = (("controller_io", ["digital_output_%d" % k for k in range(1, 5)] +
            ["analog_output_%d" % k for k in range(1, 4)]),
           ("tool_io", ["digital_output_1", "digital_output_2"]))


def _children(root):
    """Every process descended from root: {pid: command line}."""
    parents, names = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                names[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace")
        except (OSError, IndexError, ValueError):
            continue
    out, frontier = {}, [root]
    while frontier:
        pid = frontier.pop()
        for child, parent in parents.items():
            if parent == pid and child not in out:
                out[child] = names.get(child, "")
                frontier.append(child)
    return out


class Child:
    """The pid of the launch's child whose command line holds `word` (found again
    when it changes); None while there is none."""

    def __init__(self, launch, word):
        self.launch, self.word, self.pid = launch, word, None

    def __call__(self):
        if self.pid is not None and os.path.exists("/proc/%d" % self.pid):
            return self.pid
        self.pid = next((p for p, cmd in _children(self.launch.pid).items()
                         if self.word in cmd.split(" ")[0]), None)
        return self.pid


# An action server keeps every finished goal's result this long (rcl_action's default
# result timeout): with goals back to back its memory fills for that time, then holds.
RESULTS_KEPT_S = 15 * 60.0


# Cyclone DDS fills a receive buffer (1 MiB by default) message by message and starts a new one
# when less than a chunk (128 KiB) is left: its pages become resident as the messages arrive, and
# go when the buffer is freed. At the soak's traffic that is a tooth of 0.9 MB every 45 minutes or
# so, which an hour's fit reads as growth or shrinkage by where it falls. With smaller buffers the
# tooth is a tenth of that, and what the fit reads is the process's own.
DDS_RECEIVE_BUFFER = "<CycloneDDS><Domain><Sizing><ReceiveBufferSize>256KiB</ReceiveBufferSize></Sizing></Domain></CycloneDDS>"


def _env(ctx):
    # A domain of its own, so that soaks and tests side by side do not see each other.
    env = dict(os.environ, ROS_DOMAIN_ID=str(ctx.domain), PYTHONPATH=HERE + os.pathsep + os.environ.get("PYTHONPATH", ""),
               PYTHONDONTWRITEBYTECODE="1")
    # Cyclone reads a list of sources in order: the user's configuration, then the buffer size.
    env["CYCLONEDDS_URI"] = ",".join(filter(None, [os.environ.get("CYCLONEDDS_URI", ""), DDS_RECEIVE_BUFFER]))
    return env


def _launch(ctx, arguments):
    proc = subprocess.Popen(["ros2", "launch"] + arguments, stdout=ctx.log, stderr=ctx.log, env=_env(ctx),
                            start_new_session=True)
    ctx.background.append(proc)
    return proc


def _spawned(ctx, launch, timeout_s=180.0):
    """Returns once the launch's spawners have all ended: its controllers are loaded and
    activated (or failed to be) before the first fault, which would otherwise find some of
    them still being activated and leave them inactive for the whole run."""
    start = time.monotonic()
    seen = False
    while time.monotonic() < start + timeout_s:
        spawning = any("/spawner " in cmd for cmd in _children(launch.pid).values())
        seen = seen or spawning
        # (A launch whose spawners came and went between two looks has none left to wait for.)
        if seen and not spawning or not seen and time.monotonic() > start + 30.0:
            return
        if launch.poll() is not None:
            raise Failed("ros2 launch ended (status %s) before its controllers were spawned" % launch.returncode)
        if ctx.stopping.wait(0.5):
            raise Interrupted("stopped while the launch spawned its controllers")
    raise Failed("the launch's controllers were not spawned within %g s" % timeout_s)


def _load(ctx, name, arguments, launch, word):
    proc = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "ros_load.py")] + arguments,
                            stdout=subprocess.PIPE, stderr=ctx.log, env=_env(ctx), text=True, start_new_session=True)
    return Watched(name, proc, Lines(proc.stdout), pid=Child(launch, word), memory_warm_s=RESULTS_KEPT_S)


def driver(ctx):
    sim = ctx.sim(port=8080)  # the launch file has no tcp_port: the namespace's own 8080
    launch = _launch(ctx, ["nq_driver", "nq_driver.launch.py", "arm_ip:=" + ctx.net.there, "model:=" + MODEL,
                           "rviz:=false", "udp_ip:=" + ctx.net.here, "udp_port:=%d" % free_udp_port()])
    del sim
    ctx.watch(_load(ctx, "driver", ["--arm", "/robot/follow_joint_trajectory:" + ",".join(JOINTS)], launch,
                    "nq_driver"))


def _others(controllers, prefix):
    """An arm's controllers beside its trajectory controller (the gripper's aside)."""
    return [prefix + c for c in ("joint_state_broadcaster",) + controllers.device_controllers]


def control(ctx):
    sim = ctx.sim(options=["--gripper-object", str(OBJECT_UNITS)])
    launch = _launch(ctx, ["nq_hardware", "nq_control.launch.py", "arm_ip:=" + ctx.net.there, "model:=" + MODEL,
                           "tcp_port:=%d" % sim.port, "udp_ip:=" + ctx.net.here, "udp_port:=%d" % free_udp_port(),
                           "gripper:=true"])
    _spawned(ctx, launch)
    jtc = "joint_trajectory_controller"
    controllers = ros_distribution.installed_controllers()
    arguments = ["--arm", "/%s/follow_joint_trajectory:%s:%s" % (jtc, ",".join(JOINTS), jtc),
                 "--recover", "nq_system:%s:%s" % (jtc, ",".join(_others(controllers, "") + ["gripper_controller"])),
                 "--gripper", "/gripper_controller/gripper_cmd:gripper_finger_joint:nq_system",
                 "--gripper-object", "%g" % (OBJECT_UNITS / 1000.0 * FINGER_TRAVEL_M)]
    for gpio, names in OUTPUTS:
        arguments += ["--outputs", "%s:%s:nq_system:%s" % (controllers.output_topic("", gpio), gpio, ",".join(names))]
    ctx.watch(_load(ctx, "control", arguments, launch, "ros2_control_node"))


def _cell(ctx, sims):
    """A description of two arms side by side, as docs/ros2_control.md builds one."""
    import xml.etree.ElementTree as ElementTree

    prefix = run("ros2", "pkg", "prefix", "nq_description", env=_env(ctx)).stdout.strip()
    nq_urdf = os.path.join(prefix, "lib", "nq_description", "nq_urdf")
    cell = ElementTree.Element("robot", name="cell")
    ElementTree.SubElement(cell, "link", name="world")
    for side, sim, y in zip(("left_", "right_"), sims, ("0.5", "-0.5")):
        text = run(nq_urdf, "--model", MODEL, "--prefix", side, "--param", "arm_ip=" + ctx.net.there,
                   "--param", "tcp_port=%d" % sim.port, "--param", "udp_ip=" + ctx.net.here,
                   "--param", "udp_port=%d" % free_udp_port()).stdout
        for element in ElementTree.fromstring(text):
            if element.tag in ("link", "joint", "material", "ros2_control"):
                cell.append(element)
        joint = ElementTree.SubElement(cell, "joint", name=side + "mount", type="fixed")
        ElementTree.SubElement(joint, "parent", link="world")
        ElementTree.SubElement(joint, "child", link=side + "base_link")
        ElementTree.SubElement(joint, "origin", xyz="0 %s 0" % y, rpy="0 0 0")
    path = os.path.join(ctx.scratch(), "cell.urdf")
    with open(path, "w") as f:
        f.write(ElementTree.tostring(cell, encoding="unicode"))
    return path


def control2(ctx):
    sims = [ctx.sim(), ctx.sim()]
    launch = _launch(ctx, ["nq_hardware", "nq_control.launch.py", "description:=" + _cell(ctx, sims)])
    _spawned(ctx, launch)
    controllers = ros_distribution.installed_controllers()
    arguments = []
    for side in ("left_", "right_"):
        jtc = side + "joint_trajectory_controller"
        arguments += ["--arm", "/%s/follow_joint_trajectory:%s:%s" % (jtc, ",".join(side + j for j in JOINTS), jtc),
                      "--recover", "%snq_system:%s:%s" % (side, jtc, ",".join(_others(controllers, side)))]
    ctx.watch(_load(ctx, "control2", arguments, launch, "ros2_control_node"))


def stop_background(ctx):
    """The launches, after the loads: SIGINT, as Ctrl-C stops them; killed 30 s later."""
    for proc in ctx.background:
        if proc.poll() is None:
            proc.send_signal(signal.SIGINT)
    for proc in ctx.background:
        try:
            proc.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
