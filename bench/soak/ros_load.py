"""The soak's load over ROS 2: FollowJointTrajectory goals back to back, one thread
per arm, each from where /joint_states says the arm is to one of two targets and
back; the cycle's periods from /joint_states stamps. A goal with no answer within
10 s or no result within its length + 30 s is lost. With --recover, a hardware
component that goes unconfigured (its arm lost) is brought back as docs/ros2_control.md
says: inactive, its trajectory controller deactivated (Humble), active (asked again
until taken), the controller activated (on Jazzy with the arm's other controllers).
The gripper's action and the outputs' message are the distribution's
(ros_distribution.py).

Beside them, with --gripper, gripper goals back to back (open, half way, a grasp
that stops on the object --gripper-object names, open); with --outputs, a new
pattern of a GPIO's outputs on its controller's topic, one after the other, each answered once /dynamic_joint_states shows every output (and the input
wired to it) within OUTPUT_BOUND_S, or its failure named: the block's status, the
component not active, or no poll of the block within the bound; none of these and
it is lost. Prints a line a second (tally.py) until SIGTERM or SIGINT.
Usage: ros_load.py --arm ACTION:JOINT,JOINT,...[:CONTROLLER] [--recover COMPONENT:CONTROLLER[:OTHER,...]]...
    [--gripper ACTION:JOINT:COMPONENT [--gripper-object M]] [--outputs TOPIC:GPIO:COMPONENT:NAME,NAME,...]..."""
import argparse
import re
import signal
import sys
import threading
import time

import rclpy
from action_msgs.msg import GoalStatus
from builtin_interfaces.msg import Duration
from control_msgs.action import FollowJointTrajectory
from control_msgs.msg import DynamicJointState
from rclpy.executors import MultiThreadedExecutor
from rclpy.node import Node
from sensor_msgs.msg import JointState
from trajectory_msgs.msg import JointTrajectoryPoint

import ros_distribution
from action_client import ThreadSafeActionClient
from report import STATUS_NAMES
from tally import Tally, report_until

TARGETS = ([0.0, 0.2, 0.4, 0.0, 0.5, 0.0, 0.0], [0.3, -0.1, 0.6, 0.2, 0.2, 0.3, 0.0])
GOAL_S = 1.5
CODES = {0: "SUCCESSFUL", -1: "INVALID_GOAL", -2: "INVALID_JOINTS", -3: "OLD_HEADER_TIMESTAMP",
         -4: "PATH_TOLERANCE_VIOLATED", -5: "GOAL_TOLERANCE_VIOLATED"}
STATUS = {GoalStatus.STATUS_ABORTED: "aborted", GoalStatus.STATUS_CANCELED: "canceled",
          GoalStatus.STATUS_SUCCEEDED: "succeeded", GoalStatus.STATUS_UNKNOWN: "unknown"}
UNCONFIGURED, INACTIVE, ACTIVE = 1, 2, 3
# m of one finger's travel (nq_urdf's default 0.04): half way, open, and a grasp aimed
# below the object's edge, which stops on it when there is one.
GRIPPER_HALF, GRIPPER_OPEN, GRIPPER_GRASP = 0.025, 0.04, 0.004
# The gripper controller's goal_tolerance, as nq_control.launch.py sets it.
GRIPPER_TOLERANCE = 0.002
GRIPPER_RESULT_S = 30.0
# An output is answered once the state shows it within this; the block is polled every 100 ms.
OUTPUT_BOUND_S = 5.0
# A block whose last good poll is older than this says its polls fail.
STALE_S = 1.0
ANALOG_TOLERANCE = 0.01


def wait(future, seconds, stop=None):
    """True once future is done within seconds."""
    done = threading.Event()
    future.add_done_callback(lambda _: done.set())
    deadline = time.monotonic() + seconds
    while not done.wait(0.05):
        if time.monotonic() > deadline:
            return False
    return True


def reason_of(status, result):
    """Why a goal did not succeed, numbers in its text made '#' so that causes add up;
    "" when nothing names one."""
    code = result.error_code if result is not None else 0
    text = re.sub(r"-?\d+(\.\d+)?", "#", result.error_string if result is not None else "")
    if code == 0 and not text:
        return "" if status == GoalStatus.STATUS_ABORTED else STATUS.get(status, str(status))
    return "%s %s: %s" % (STATUS.get(status, status), CODES.get(code, code), text)


def gripper_reason(status, result, target, object_m, controllers):
    """Why a gripper goal did not end where it was sent, "" when it did: at its target,
    or stalled on the object a grasp closed on."""
    if status == GoalStatus.STATUS_SUCCEEDED:
        if result.reached_goal:
            return ""
        position = controllers.gripper_position(result)
        if result.stalled and target < object_m and abs(position - object_m) <= GRIPPER_TOLERANCE:
            return ""
        return "succeeded, stalled short of its target" if result.stalled else "succeeded short of its target"
    return "%s%s" % (STATUS.get(status, str(status)), ", stalled" if result.stalled else "")


def output_value(name, n):
    """The n-th pattern's value of an output k: on a digital one (n + k) % 2, so that each
    pattern flips every output of the one before it and neighbours differ; on an analog one
    steps of 0.5 V from 0 to 5 V, a different value from pattern to pattern."""
    k = int(re.sub(r"\D", "", name) or 1)
    if name.startswith("analog"):
        return ((n + 3 * k) % 11) * 0.5
    return float((n + k) % 2)


def readback(name):
    """The state interfaces that show an output: its own, and the input wired to it."""
    return (name, name.replace("output", "input"), "io_" + re.sub(r"\D", "", name))


def shows(state, names, values):
    """True when the state shows every output at its value, where it has them."""
    if not state:
        return False
    for name, value in zip(names, values):
        read = [state[r] for r in readback(name) if r in state]
        if not read or any(not abs(v - value) <= ANALOG_TOLERANCE for v in read):
            return False
    return True


class Load(Node):
    def __init__(self, tally, stop, controllers=None, deactivates_failed=None):
        super().__init__("nq_soak_load")
        self.tally, self.stop = tally, stop
        # The distribution's controllers and controller_manager (ros_distribution.py).
        self.controllers = controllers or ros_distribution.installed_controllers()
        self.deactivates_failed = (ros_distribution.manager_deactivates_failed() if deactivates_failed is None
                                   else deactivates_failed)
        self.positions = {}
        self.last_stamp = None
        self.paused = set()  # components and controllers under recovery
        self.create_subscription(JointState, "/joint_states", self.on_state, 100)
        # The GPIOs' state from /dynamic_joint_states, and what says their commands failed:
        # the block's last nonzero status and when, when its poll was last seen stale.
        self.seen = threading.Condition()
        self.gpios, self.gpio_status, self.gpio_stale, self.gpio_stamp = {}, {}, {}, {}
        self.down = {}  # component: [[since, until or None], ...] while it was not active
        # Per output topic: its publisher and each GPIO's last command on it (run_outputs).
        self.sending = threading.Lock()
        self.output_topics = {}

    def watch_gpios(self):
        self.create_subscription(DynamicJointState, "/dynamic_joint_states", self.on_dynamic, 100)

    def on_dynamic(self, msg):
        now = time.monotonic()
        with self.seen:
            for name, group in zip(msg.joint_names, msg.interface_values):
                if name not in self.gpios:
                    continue
                values = dict(zip(group.interface_names, group.values))
                self.gpios[name] = values
                self.gpio_stamp[name] = (now, msg.header.stamp.sec + msg.header.stamp.nanosec * 1e-9)
                status = values.get("status", 0.0)
                if status == status and status != 0.0:  # NaN before the first poll
                    self.gpio_status[name] = (now, int(status))
                if values.get("age", 0.0) > STALE_S:
                    self.gpio_stale[name] = now
            self.seen.notify_all()

    def note_component(self, name, state):
        """What the listing said of a component, kept as the spans it was not active."""
        now = time.monotonic()
        with self.seen:
            spans = self.down.setdefault(name, [])
            if state != ACTIVE and (not spans or spans[-1][1] is not None):
                spans.append([now, None])
                del spans[:-20]
            elif state == ACTIVE and spans and spans[-1][1] is None:
                spans[-1][1] = now

    def component_up(self, name):
        with self.seen:
            spans = self.down.get(name)
            return not spans or spans[-1][1] is not None

    def down_since(self, name, since):
        """True when the component was not active at some moment after since."""
        with self.seen:
            return any(until is None or until >= since for _, until in self.down.get(name, []))

    def on_state(self, msg):
        stamp = msg.header.stamp.sec + msg.header.stamp.nanosec * 1e-9
        if self.last_stamp is not None and stamp > self.last_stamp:
            self.tally.period((stamp - self.last_stamp) * 1000.0)
        self.last_stamp = stamp
        for name, q in zip(msg.name, msg.position):
            self.positions[name] = q

    def goal(self, joints, target):
        start = [self.positions[j] for j in joints]
        goal = FollowJointTrajectory.Goal()
        goal.trajectory.joint_names = list(joints)
        for i, t in enumerate((0.1, 0.5, 1.0, GOAL_S)):
            f = t / GOAL_S
            point = JointTrajectoryPoint()
            point.positions = [a + f * (b - a) for a, b in zip(start, target)]
            point.time_from_start = Duration(sec=int(t), nanosec=int((t % 1) * 1e9))
            goal.trajectory.points.append(point)
        return goal

    def run_goals(self, action, joints, controller):
        client = ThreadSafeActionClient(self, FollowJointTrajectory, action)
        n = 0
        while not self.stop.is_set():
            if controller in self.paused or not all(j in self.positions for j in joints) or \
                    not client.server_is_ready():
                self.stop.wait(0.2)
                continue
            goal = self.goal(joints, TARGETS[n % 2][:len(joints)])
            n += 1
            token, r = self.play(client, "goals", goal, GOAL_S + 30.0)
            if r is None:
                continue
            if r.status == GoalStatus.STATUS_SUCCEEDED and r.result.error_code == 0:
                self.tally.end("goals", token)
            else:
                self.tally.end("goals", token, reason_of(r.status, r.result))
                # As a client that is told no waits a moment before it asks again.
                self.stop.wait(0.2)

    def play(self, client, kind, goal, result_s, unanswered=None):
        """Sends a goal, counted as kind, and waits for its result: (token, result), the
        result None when the goal was lost or refused, which is counted so. A result that
        does not come is counted by the cause unanswered() names, lost when it names none."""
        token = self.tally.begin(kind)
        sent = client.send_goal_async(goal)
        if not wait(sent, 10.0):
            self.tally.lose(token)
            return token, None
        handle = sent.result()
        if not handle.accepted:
            self.tally.end(kind, token, "rejected")
            self.stop.wait(0.2)
            return token, None
        result = handle.get_result_async()
        if not wait(result, result_s):
            cause = unanswered() if unanswered else None
            if cause:
                self.tally.end(kind, token, cause)
            else:
                self.tally.lose(token)
            return token, None
        return token, result.result()

    def dropped_with_component(self, component, since):
        """Where controller_manager deactivates a failed component's controllers, Jazzy's gripper
        controller leaves the goal it had without a result (it makes its action server anew on its
        next activation): the cause of a result that never came, when the component went down."""
        if self.deactivates_failed and self.down_since(component, since):
            return "no result: the gripper controller was deactivated with %s" % component
        return None

    def run_gripper(self, action, joint, component, object_m):
        kind = ros_distribution.gripper_action(self.controllers)
        client = ThreadSafeActionClient(self, kind, action)
        grasp = GRIPPER_GRASP if object_m else GRIPPER_HALF / 2.0
        targets = (GRIPPER_HALF, GRIPPER_OPEN, grasp, GRIPPER_OPEN)
        n = 0
        while not self.stop.is_set():
            if not self.component_up(component) or joint not in self.positions or not client.server_is_ready():
                self.stop.wait(0.2)
                continue
            target = targets[n % len(targets)]
            n += 1
            since = time.monotonic()
            goal = self.controllers.gripper_goal(kind, joint, target)
            token, r = self.play(client, "gripper", goal, GRIPPER_RESULT_S,
                                 lambda: self.dropped_with_component(component, since))
            if r is None:
                continue
            cause = gripper_reason(r.status, r.result, target, object_m, self.controllers)
            if cause and self.down_since(component, since):
                cause += " (%s not active meanwhile)" % component
            self.tally.end("gripper", token, cause or None)
            self.stop.wait(0.2)

    def shown_within(self, gpio, names, values, deadline):
        """True once the state shows the outputs at their values, by deadline (monotonic)."""
        with self.seen:
            while not shows(self.gpios.get(gpio), names, values):
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.seen.wait(min(left, 0.2))
            return shows(self.gpios.get(gpio), names, values)

    def run_outputs(self, topic, gpio, component, names):
        kind = ros_distribution.output_type(self.controllers)
        with self.sending:
            if topic not in self.output_topics:
                self.output_topics[topic] = (self.create_publisher(kind, topic, 10), {})
            publisher, commanded = self.output_topics[topic]
        with self.seen:
            self.gpios.setdefault(gpio, None)
        n, failed = 0, False
        while not self.stop.is_set():
            with self.seen:
                shown = self.gpios.get(gpio)
            if not self.component_up(component) or component in self.paused or not shown or \
                    publisher.get_subscription_count() == 0:
                self.stop.wait(0.2)
                continue
            # Every output changes from the last command (the component sends an output when it
            # changes), to a pattern the state does not show yet, so that showing it says it arrived.
            n += 1
            for _ in range(5):  # the analog values come back to the last command's after five
                values = [output_value(name, n) for name in names]
                if not shows(shown, names, values):
                    break
                n += 2
            if failed:
                # The command that failed may never have reached the outputs' command interfaces
                # (Jazzy's GPIO controller drops what came while it was inactive), and the component
                # sends an output only when its command changes: the pattern before this one
                # first, so that every output of this one is a change again. Until the state shows
                # it (or the bound): the component's thread takes each output's latest command when
                # it comes to it, so one that followed sooner would replace it unsent.
                before = [output_value(name, n - 1) for name in names]
                with self.sending:
                    commanded[gpio] = (names, before)
                    publisher.publish(self.controllers.output_message(kind, commanded))
                self.shown_within(gpio, names, before, time.monotonic() + OUTPUT_BOUND_S)
            token, since = self.tally.begin("outputs"), time.monotonic()
            # Every GPIO's last command on the topic goes with this one, through one publisher and
            # in the order built: a controller that takes several GPIOs on one topic (Jazzy's)
            # applies only the latest message, so one another follows within its cycle is
            # otherwise never applied.
            with self.sending:
                commanded[gpio] = (names, values)
                publisher.publish(self.controllers.output_message(kind, commanded))
            arrived = self.shown_within(gpio, names, values, since + OUTPUT_BOUND_S)
            with self.seen:
                status = self.gpio_status.get(gpio, (0.0, 0))
                stale = self.gpio_stale.get(gpio, 0.0)
            failed = not arrived
            if arrived:
                self.tally.end("outputs", token)
            elif status[0] >= since:
                code = str(status[1])
                self.tally.end("outputs", token, ("%s status %s %s" % (gpio, code, STATUS_NAMES.get(code, ""))).strip())
            elif self.down_since(component, since):
                self.tally.end("outputs", token, "%s not active" % component)
            elif stale >= since:
                self.tally.end("outputs", token, "%s not polled for over %g s" % (gpio, STALE_S))
            else:
                self.tally.lose(token)
                with self.seen:
                    shown, stamp = self.gpios.get(gpio), self.gpio_stamp.get(gpio, (0.0, 0.0))
                sys.stderr.write("ros_load: %s output lost at %.3f: sent %s %.1f s before; the state shows %s "
                                 "(received %.2f s ago, stamped %.2f s ago)\n" % (
                                     gpio, time.time(), dict(zip(names, values)), time.monotonic() - since, shown,
                                     time.monotonic() - stamp[0], time.time() - stamp[1]))
                sys.stderr.flush()
            self.stop.wait(0.3)

    def call(self, client, request, what):
        token = self.tally.begin("requests")
        future = client.call_async(request)
        if not wait(future, 10.0):
            self.tally.lose(token)
            return None
        self.tally.end("requests", token)
        return future.result()

    def recover(self, arms):
        from controller_manager_msgs.srv import ListHardwareComponents, SetHardwareComponentState, SwitchController
        from lifecycle_msgs.msg import State

        listing = self.create_client(ListHardwareComponents, "/controller_manager/list_hardware_components")
        setting = self.create_client(SetHardwareComponentState, "/controller_manager/set_hardware_component_state")
        switching = self.create_client(SwitchController, "/controller_manager/switch_controller")

        def set_state(name, state_id, label):
            request = SetHardwareComponentState.Request(name=name, target_state=State(id=state_id, label=label))
            reply = self.call(setting, request, "set_hardware_component_state")
            return reply is not None and reply.ok and reply.state.id == state_id

        def switch(**kw):
            request = SwitchController.Request(strictness=SwitchController.Request.STRICT, **kw)
            reply = self.call(switching, request, "switch_controller")
            return reply is not None and reply.ok

        while not self.stop.wait(1.0):
            if not listing.service_is_ready():
                continue
            reply = self.call(listing, ListHardwareComponents.Request(), "list_hardware_components")
            states = {c.name: c.state.id for c in reply.component} if reply is not None else {}
            for name, state in states.items():
                self.note_component(name, state)
            for component, controller, others in arms:
                if states.get(component) != UNCONFIGURED:
                    continue
                self.paused.update((component, controller))
                deactivated, activated = ros_distribution.recovery(controller, others, self.deactivates_failed)
                steps = [set_state(component, INACTIVE, "inactive")]
                if deactivated:
                    steps.append(switch(deactivate_controllers=deactivated))
                deadline = time.monotonic() + 60.0
                while not set_state(component, ACTIVE, "active"):
                    if self.stop.is_set():
                        return  # the run's end, not a recovery that failed
                    if time.monotonic() > deadline:
                        steps.append(False)
                        break
                    time.sleep(1.0)
                else:
                    steps.append(True)
                steps.append(switch(activate_controllers=activated))
                if all(steps):
                    self.tally.reconnected()
                else:
                    self.tally.failed_connect("recovery of %s: step %d of %d failed" % (
                        component, steps.index(False) + 1, len(steps)))
                self.paused.difference_update((component, controller))


def import_type_support(types):
    """rosidl's import of a type's support marks the type ready before its parts (a goal
    response before the stamp in it), unguarded: a thread making a client of the type while
    another imports it takes it as ready, and the executor fails on the first answer ("Object
    of type 'NoneType' is not an instance of 'capsule'", its thread gone). Done once, before
    the threads."""
    from controller_manager_msgs.srv import ListHardwareComponents, SetHardwareComponentState, SwitchController
    from rclpy.type_support import check_for_type_support

    for kind in list(types) + [ListHardwareComponents, SetHardwareComponentState, SwitchController]:
        check_for_type_support(kind)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--arm", action="append", required=True, help="ACTION:JOINT,JOINT,...[:CONTROLLER]")
    parser.add_argument("--recover", action="append", default=[],
                        help="COMPONENT:CONTROLLER[:OTHER,...]: the arm's trajectory controller and its others")
    parser.add_argument("--gripper", help="ACTION:JOINT:COMPONENT, the gripper controller's action")
    parser.add_argument("--gripper-object", type=float, default=0.0,
                        help="m: the object between the fingers, where a grasp stops (0: none)")
    parser.add_argument("--outputs", action="append", default=[], help="TOPIC:GPIO:COMPONENT:NAME,NAME,...")
    options = parser.parse_args()
    kinds = (["gripper"] if options.gripper else []) + (["outputs"] if options.outputs else [])
    tally, stop = Tally(kinds), threading.Event()
    rclpy.init(signal_handler_options=rclpy.signals.SignalHandlerOptions.NO)
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    node = Load(tally, stop)
    import_type_support([FollowJointTrajectory, ros_distribution.gripper_action(node.controllers),
                         ros_distribution.output_type(node.controllers)])
    executor = MultiThreadedExecutor(num_threads=4)
    executor.add_node(node)
    threading.Thread(target=executor.spin, daemon=True).start()
    for text in options.arm:
        parts = text.split(":")
        controller = parts[2] if len(parts) > 2 else ""
        threading.Thread(target=node.run_goals, args=(parts[0], parts[1].split(","), controller), daemon=True).start()
    if options.gripper:
        action, joint, component = options.gripper.split(":")
        threading.Thread(target=node.run_gripper, args=(action, joint, component, options.gripper_object),
                         daemon=True).start()
    if options.outputs:
        node.watch_gpios()
    for text in options.outputs:
        topic, gpio, component, names = text.split(":")
        threading.Thread(target=node.run_outputs, args=(topic, gpio, component, names.split(",")),
                         daemon=True).start()
    if options.recover:
        arms = [(p.split(":") + [""])[:3] for p in options.recover]
        arms = [(component, controller, list(filter(None, others.split(","))))
                for component, controller, others in arms]
        threading.Thread(target=node.recover, args=(arms,), daemon=True).start()
    lost = report_until(tally, stop, settle_s=GOAL_S + 35.0)
    executor.shutdown(timeout_sec=2.0)
    sys.exit(3 if lost else 0)


if __name__ == "__main__":
    main()
