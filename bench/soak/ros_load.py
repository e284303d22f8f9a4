"""The soak's load over ROS 2: FollowJointTrajectory goals back to back, one thread
per arm, each from where /joint_states says the arm is to one of two targets and
back; the cycle's periods from /joint_states stamps. A goal with no answer within
10 s or no result within its length + 30 s is lost. With --recover, a hardware
component that goes unconfigured (its arm lost) is brought back as docs/ros2_control.md
says: inactive, its trajectory controller deactivated, active (asked again until
taken), the controller activated. Prints a line a second (tally.py) until SIGTERM
or SIGINT.
Usage: ros_load.py --arm ACTION:JOINT,JOINT,... [--recover COMPONENT:CONTROLLER]..."""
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
from rclpy.executors import MultiThreadedExecutor
from rclpy.node import Node
from sensor_msgs.msg import JointState
from trajectory_msgs.msg import JointTrajectoryPoint

from action_client import ThreadSafeActionClient
from tally import Tally, report_until

TARGETS = ([0.0, 0.2, 0.4, 0.0, 0.5, 0.0, 0.0], [0.3, -0.1, 0.6, 0.2, 0.2, 0.3, 0.0])
GOAL_S = 1.5
CODES = {0: "SUCCESSFUL", -1: "INVALID_GOAL", -2: "INVALID_JOINTS", -3: "OLD_HEADER_TIMESTAMP",
         -4: "PATH_TOLERANCE_VIOLATED", -5: "GOAL_TOLERANCE_VIOLATED"}
STATUS = {GoalStatus.STATUS_ABORTED: "aborted", GoalStatus.STATUS_CANCELED: "canceled",
          GoalStatus.STATUS_SUCCEEDED: "succeeded", GoalStatus.STATUS_UNKNOWN: "unknown"}
UNCONFIGURED, INACTIVE, ACTIVE = 1, 2, 3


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


class Load(Node):
    def __init__(self, tally, stop):
        super().__init__("nq_soak_load")
        self.tally, self.stop = tally, stop
        self.positions = {}
        self.last_stamp = None
        self.paused = set()  # controllers under recovery
        self.create_subscription(JointState, "/joint_states", self.on_state, 100)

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
            token = self.tally.begin("goals")
            sent = client.send_goal_async(self.goal(joints, TARGETS[n % 2][:len(joints)]))
            n += 1
            if not wait(sent, 10.0):
                self.tally.lose(token)
                continue
            handle = sent.result()
            if not handle.accepted:
                self.tally.end("goals", token, "rejected")
                self.stop.wait(0.2)
                continue
            result = handle.get_result_async()
            if not wait(result, GOAL_S + 30.0):
                self.tally.lose(token)
                continue
            r = result.result()
            if r.status == GoalStatus.STATUS_SUCCEEDED and r.result.error_code == 0:
                self.tally.end("goals", token)
            else:
                self.tally.end("goals", token, reason_of(r.status, r.result))
                # As a client that is told no waits a moment before it asks again.
                self.stop.wait(0.2)

    def call(self, client, request, what):
        token = self.tally.begin("requests")
        future = client.call_async(request)
        if not wait(future, 10.0):
            self.tally.lose(token)
            return None
        self.tally.end("requests", token)
        return future.result()

    def recover(self, pairs):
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
            for component, controller in pairs:
                if states.get(component) != UNCONFIGURED:
                    continue
                self.paused.add(controller)
                steps = [set_state(component, INACTIVE, "inactive"),
                         switch(deactivate_controllers=[controller])]
                deadline = time.monotonic() + 60.0
                while not set_state(component, ACTIVE, "active"):
                    if self.stop.is_set() or time.monotonic() > deadline:
                        steps.append(False)
                        break
                    time.sleep(1.0)
                steps.append(switch(activate_controllers=[controller]))
                if all(steps):
                    self.tally.reconnected()
                else:
                    self.tally.failed_connect("recovery of %s: step %d of 4 failed" % (component, steps.index(False) + 1))
                self.paused.discard(controller)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--arm", action="append", required=True, help="ACTION:JOINT,JOINT,...[:CONTROLLER]")
    parser.add_argument("--recover", action="append", default=[], help="COMPONENT:CONTROLLER")
    options = parser.parse_args()
    tally, stop = Tally(), threading.Event()
    rclpy.init(signal_handler_options=rclpy.signals.SignalHandlerOptions.NO)
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    node = Load(tally, stop)
    executor = MultiThreadedExecutor(num_threads=4)
    executor.add_node(node)
    threading.Thread(target=executor.spin, daemon=True).start()
    for text in options.arm:
        parts = text.split(":")
        controller = parts[2] if len(parts) > 2 else ""
        threading.Thread(target=node.run_goals, args=(parts[0], parts[1].split(","), controller), daemon=True).start()
    if options.recover:
        pairs = [tuple(p.split(":")) for p in options.recover]
        threading.Thread(target=node.recover, args=(pairs,), daemon=True).start()
    lost = report_until(tally, stop, settle_s=GOAL_S + 35.0)
    executor.shutdown(timeout_sec=2.0)
    sys.exit(3 if lost else 0)


if __name__ == "__main__":
    main()
