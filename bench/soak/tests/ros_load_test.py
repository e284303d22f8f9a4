"""The soak's ROS 2 load counts an output command answered only when the state shows it,
names why one was not, and counts it lost when nothing does; a gripper goal counts as
done only at its target or stopped on the object a grasp closed on, and lost when its
result does not come.

The GPIO's controller and broadcaster are a stand-in here: a subscriber of the command
topic that publishes /dynamic_joint_states as the case wants; so is the gripper's action.
Each reads the command as the distribution's controller does (Humble's forwarding
controller and single-joint gripper, Jazzy's GPIO command controller and parallel gripper)."""
import threading
import time

import pytest

rclpy = pytest.importorskip('rclpy')
from action_msgs.msg import GoalStatus  # noqa: E402
from control_msgs.action import GripperCommand, ParallelGripperCommand  # noqa: E402
from control_msgs.msg import DynamicJointState, InterfaceValue  # noqa: E402
from rclpy.action import ActionServer  # noqa: E402
from sensor_msgs.msg import JointState  # noqa: E402

import ros_load  # noqa: E402
from ros_distribution import CONTROLLERS, output_type  # noqa: E402
from ros_domain import Domain  # noqa: E402
from tally import Tally  # noqa: E402

NAMES = ['digital_output_1', 'digital_output_2', 'analog_output_1']
INPUTS = ['digital_input_1', 'digital_input_2', 'analog_input_1']
TOPIC = '/soak_test_io_controller/commands'
WAIT_S = 20.0
GPIO = 'controller_io'
# A command's values of NAMES as each distribution's controller reads it: Humble's in the
# interfaces' order, Jazzy's by group and interface name (NaN for one it does not name).
READ = {
    'humble': lambda msg: list(msg.data),
    'jazzy': lambda msg: [dict(zip(v.interface_names, v.values)).get(name, float('nan'))
                          for group, v in zip(msg.interface_groups, msg.interface_values) if group == GPIO
                          for name in NAMES],
}


class StandIn:
    """The block's state, published at 20 Hz, and what a command does to it."""

    def __init__(self, node, load, case, distribution):
        self.load, self.case, self.read = load, case, READ[distribution]
        self.values = dict.fromkeys(NAMES + INPUTS, 0.0)
        self.values.update(age=0.05, status=0.0)
        self.sent = {}
        self.lock = threading.Lock()
        if case == 'drops one while inactive':
            # The pattern before the load's first went out on the connection before. As the
            # component's thread does, every half second the latest command of each output goes out
            # when it differs from the last one sent.
            self.sent = {name: ros_load.output_value(name, 0) for name in NAMES}
            self.wanted = None
            node.create_timer(0.5, self.send_changes)
        self.publisher = node.create_publisher(DynamicJointState, '/dynamic_joint_states', 10)
        node.create_subscription(output_type(CONTROLLERS[distribution]), TOPIC, self.on_command, 10)
        node.create_timer(0.05, self.publish)

    def on_command(self, msg):
        data = self.read(msg)
        with self.lock:
            if self.case == 'drops one while inactive' and not self.load.down:
                # The arm lost as the first command came: the controller, inactive, drops it, and is
                # back a moment later, its outputs off.
                self.load.note_component('nq_system', ros_load.UNCONFIGURED)
                threading.Timer(0.3, self.load.note_component, ('nq_system', ros_load.ACTIVE)).start()
                return
            if self.case == 'drops one while inactive':
                self.wanted = data
            if self.case == 'restarts':
                # As the component does: an output goes out when it differs from the last one
                # sent, and here the controller has restarted, its outputs all off, since then.
                self.values.update((name, 0.0) for name in NAMES + INPUTS)
                for name, value in zip(NAMES, data):
                    if self.sent.get(name) != value:
                        self.values[name] = self.values[INPUTS[NAMES.index(name)]] = value
                    self.sent[name] = value
            if self.case in ('answers', 'wires nothing'):
                self.values.update(zip(NAMES, data))
            if self.case == 'answers':
                self.values.update(zip(INPUTS, data))
            if self.case == 'fails':
                self.values['status'] = -3.0
            if self.case == 'loses the arm':
                self.load.note_component('nq_system', ros_load.UNCONFIGURED)

    def send_changes(self):
        with self.lock:
            for name, value in zip(NAMES, self.wanted or ()):
                if self.sent.get(name) != value:
                    self.values[name] = self.values[INPUTS[NAMES.index(name)]] = value
                self.sent[name] = value

    def publish(self):
        with self.lock:
            group = InterfaceValue(interface_names=list(self.values), values=list(self.values.values()))
        self.publisher.publish(DynamicJointState(joint_names=[GPIO], interface_values=[group]))


def ended(tally, counts, calls):
    """The counts once the first calls have ended (done, named or lost)."""
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        with tally.lock:
            if counts.ok + counts.lost + sum(counts.aborted.values()) >= calls:
                return {'ok': counts.ok, 'lost': counts.lost, 'aborted': dict(counts.aborted)}
        time.sleep(0.01)
    pytest.fail('%d calls did not end in %g s (%d sent)' % (calls, WAIT_S, counts.sent))


@pytest.fixture
def ros():
    domain = Domain()
    rclpy.init(domain_id=domain.id)
    yield
    rclpy.shutdown()
    domain.close()


@pytest.mark.parametrize('distribution, case, ok, cause, lost', [
    ('humble', 'answers', 1, None, 0),
    ('jazzy', 'answers', 1, None, 0),
    # Every command changes every output from the one before: a value sent again would not go out.
    ('humble', 'restarts', 4, None, 0),
    ('jazzy', 'restarts', 4, None, 0),
    # The outputs' own state is not enough: the input wired to each must show it too.
    ('humble', 'wires nothing', 0, None, 1),
    ('humble', 'fails', 0, 'controller_io status -3', 0),
    ('humble', 'loses the arm', 0, 'nq_system not active', 0),
    # After a command that failed, the next is sent as a change of every output again, even where
    # the failed one never reached the outputs' command interfaces.
    ('jazzy', 'drops one while inactive', 1, 'nq_system not active', 0),
    ('humble', 'stays silent', 0, None, 1),
])
def test_an_output_is_answered_named_or_lost(ros, monkeypatch, distribution, case, ok, cause, lost):
    monkeypatch.setattr(ros_load, 'OUTPUT_BOUND_S', 1.0)
    tally, stop = Tally(['outputs']), threading.Event()
    load = ros_load.Load(tally, stop, CONTROLLERS[distribution], False)
    load.watch_gpios()
    StandIn(load, load, case, distribution)
    executor = rclpy.executors.MultiThreadedExecutor(num_threads=2)
    executor.add_node(load)
    threading.Thread(target=executor.spin, daemon=True).start()
    sender = threading.Thread(target=load.run_outputs, args=(TOPIC, GPIO, 'nq_system', NAMES))
    sender.start()
    first = ended(tally, tally.outputs, max(ok + lost + (1 if cause else 0), 1))
    stop.set()
    sender.join(WAIT_S)
    executor.shutdown(timeout_sec=2.0)
    load.destroy_node()
    assert first == {'ok': ok, 'lost': lost, 'aborted': {cause: 1} if cause else {}}


class LatestCommandOnly:
    """Two GPIOs on one topic as Jazzy's GPIO command controller takes them: each cycle it applies
    the latest message only (here a long cycle, so that both GPIOs' commands fall in one)."""

    def __init__(self, node, gpios):
        self.gpios, self.latest = gpios, None
        self.values = {gpio: dict(dict.fromkeys(NAMES + INPUTS, 0.0), age=0.05, status=0.0) for gpio in gpios}
        self.publisher = node.create_publisher(DynamicJointState, '/dynamic_joint_states', 10)
        node.create_subscription(output_type(CONTROLLERS['jazzy']), TOPIC, self.on_command, 10)
        node.create_timer(0.5, self.cycle)

    def on_command(self, msg):
        self.latest = msg

    def cycle(self):
        msg = self.latest
        for group, v in zip(msg.interface_groups, msg.interface_values) if msg else ():
            for name, value in zip(v.interface_names, v.values):
                self.values[group][name] = self.values[group][name.replace('output', 'input')] = value
        groups = [InterfaceValue(interface_names=list(self.values[g]), values=list(self.values[g].values()))
                  for g in self.gpios]
        self.publisher.publish(DynamicJointState(joint_names=list(self.gpios), interface_values=groups))


def test_outputs_of_two_gpios_on_one_topic_each_reach_a_controller_that_applies_the_latest_command(ros, monkeypatch):
    monkeypatch.setattr(ros_load, 'OUTPUT_BOUND_S', 1.0)
    gpios = (GPIO, 'tool_io')
    tally, stop = Tally(['outputs']), threading.Event()
    load = ros_load.Load(tally, stop, CONTROLLERS['jazzy'], False)
    load.watch_gpios()
    LatestCommandOnly(load, gpios)
    executor = rclpy.executors.MultiThreadedExecutor(num_threads=3)
    executor.add_node(load)
    threading.Thread(target=executor.spin, daemon=True).start()
    senders = [threading.Thread(target=load.run_outputs, args=(TOPIC, gpio, 'nq_system', NAMES)) for gpio in gpios]
    for sender in senders:
        sender.start()
    first = ended(tally, tally.outputs, 6)
    stop.set()
    for sender in senders:
        sender.join(WAIT_S)
    executor.shutdown(timeout_sec=2.0)
    load.destroy_node()
    assert first == {'ok': 6, 'lost': 0, 'aborted': {}}


OBJECT_M = 0.016
JOINT = 'gripper_finger_joint'
# Each distribution's gripper action, how its controller reads a goal's target (None for a goal
# that names another joint) and how it writes a result.
GRIPPER = {
    'humble': (GripperCommand, lambda goal: goal.command.position,
               lambda position, **kw: GripperCommand.Result(position=position, **kw)),
    'jazzy': (ParallelGripperCommand,
              lambda goal: goal.command.position[0] if list(goal.command.name) == [JOINT] else None,
              lambda position, **kw: ParallelGripperCommand.Result(state=JointState(name=[JOINT], position=[position]),
                                                                   **kw)),
}


@pytest.mark.parametrize('distribution', GRIPPER)
@pytest.mark.parametrize('status, position, flags, target, cause', [
    (GoalStatus.STATUS_SUCCEEDED, 0.025, {'reached_goal': True}, 0.025, ''),
    # The controllers call any stall a success when stalling is allowed.
    (GoalStatus.STATUS_SUCCEEDED, 0.016, {'stalled': True}, 0.004, ''),
    (GoalStatus.STATUS_SUCCEEDED, 0.03, {'stalled': True}, 0.004, 'succeeded, stalled short of its target'),
    (GoalStatus.STATUS_SUCCEEDED, 0.016, {'stalled': True}, 0.025, 'succeeded, stalled short of its target'),
    (GoalStatus.STATUS_ABORTED, 0.03, {'stalled': True}, 0.04, 'aborted, stalled'),
], ids=['at its target', 'grasp held on the object', 'grasp stalled before the object',
        'stalled at the object on the way out', 'aborted'])
def test_a_gripper_goal_is_done_at_its_target_or_held_on_the_object(distribution, status, position, flags, target,
                                                                    cause):
    result = GRIPPER[distribution][2](position, **flags)
    assert ros_load.gripper_reason(status, result, target, OBJECT_M, CONTROLLERS[distribution]) == cause


def gripper_server(node, case, released, distribution):
    """The distribution's gripper action as the case wants it; a goal it never ends waits for
    released, one it cannot read it aborts."""
    action, target_of, result = GRIPPER[distribution]

    def run(goal):
        target = target_of(goal.request)
        if case == 'dropped with the arm':
            node.note_component('nq_system', ros_load.UNCONFIGURED)
        if case in ('never ends', 'dropped with the arm'):
            released.wait(WAIT_S)
            goal.abort()
            return result(0.0)
        if target is None:
            goal.abort()
            return result(0.0)
        goal.succeed()
        if case == 'stalls short':
            return result(0.03, stalled=True)
        if target < OBJECT_M:
            return result(OBJECT_M, stalled=True)
        return result(target, reached_goal=True)
    return ActionServer(node, action, '/soak_test_gripper', run)


@pytest.mark.parametrize('distribution, case, ok, cause, lost', [
    # Half way, open, a grasp that holds on the object, open.
    ('humble', 'holds on the object', 4, None, 0),
    ('jazzy', 'holds on the object', 4, None, 0),
    ('humble', 'stalls short', 0, 'succeeded, stalled short of its target', 0),
    ('humble', 'never ends', 0, None, 1),
    # Jazzy's controller manager deactivates the gripper's controller with the arm's component,
    # and the controller leaves its goal without a result.
    ('jazzy', 'dropped with the arm', 0, 'no result: the gripper controller was deactivated with nq_system', 0),
])
def test_gripper_goals_are_done_named_or_lost(ros, monkeypatch, distribution, case, ok, cause, lost):
    monkeypatch.setattr(ros_load, 'GRIPPER_RESULT_S', 1.0)
    tally, stop, released = Tally(['gripper']), threading.Event(), threading.Event()
    load = ros_load.Load(tally, stop, CONTROLLERS[distribution], distribution == 'jazzy')
    load.positions[JOINT] = 0.04
    gripper_server(load, case, released, distribution)
    executor = rclpy.executors.MultiThreadedExecutor(num_threads=3)
    executor.add_node(load)
    threading.Thread(target=executor.spin, daemon=True).start()
    sender = threading.Thread(target=load.run_gripper,
                              args=('/soak_test_gripper', JOINT, 'nq_system', OBJECT_M))
    sender.start()
    first = ended(tally, tally.gripper, max(ok, 1))
    stop.set()
    released.set()
    sender.join(WAIT_S)
    executor.shutdown(timeout_sec=2.0)
    load.destroy_node()
    assert first == {'ok': ok, 'lost': lost, 'aborted': {cause: 1} if cause else {}}
