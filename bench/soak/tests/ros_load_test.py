"""The soak's ROS 2 load counts an output command answered only when the state shows it,
names why one was not, and counts it lost when nothing does; a gripper goal counts as
done only at its target or stopped on the object a grasp closed on, and lost when its
result does not come.

The GPIO's controller and broadcaster are a stand-in here: a subscriber of the command
topic that publishes /dynamic_joint_states as the case wants; so is the gripper's action."""
import threading
import time

import pytest

rclpy = pytest.importorskip('rclpy')
from action_msgs.msg import GoalStatus  # noqa: E402
from control_msgs.action import GripperCommand  # noqa: E402
from control_msgs.msg import DynamicJointState, InterfaceValue  # noqa: E402
from rclpy.action import ActionServer  # noqa: E402
from std_msgs.msg import Float64MultiArray  # noqa: E402

import ros_load  # noqa: E402
from ros_domain import Domain  # noqa: E402
from tally import Tally  # noqa: E402

NAMES = ['digital_output_1', 'digital_output_2', 'analog_output_1']
INPUTS = ['digital_input_1', 'digital_input_2', 'analog_input_1']
TOPIC = '/soak_test_io_controller/commands'
WAIT_S = 20.0


class StandIn:
    """The block's state, published at 20 Hz, and what a command does to it."""

    def __init__(self, node, load, case):
        self.load, self.case = load, case
        self.values = dict.fromkeys(NAMES + INPUTS, 0.0)
        self.values.update(age=0.05, status=0.0)
        self.sent = {}
        self.lock = threading.Lock()
        self.publisher = node.create_publisher(DynamicJointState, '/dynamic_joint_states', 10)
        node.create_subscription(Float64MultiArray, TOPIC, self.on_command, 10)
        node.create_timer(0.05, self.publish)

    def on_command(self, msg):
        with self.lock:
            if self.case == 'restarts':
                # As the component does: an output goes out when it differs from the last one
                # sent, and here the controller has restarted, its outputs all off, since then.
                self.values.update((name, 0.0) for name in NAMES + INPUTS)
                for name, value in zip(NAMES, msg.data):
                    if self.sent.get(name) != value:
                        self.values[name] = self.values[INPUTS[NAMES.index(name)]] = value
                    self.sent[name] = value
            if self.case in ('answers', 'wires nothing'):
                self.values.update(zip(NAMES, msg.data))
            if self.case == 'answers':
                self.values.update(zip(INPUTS, msg.data))
            if self.case == 'fails':
                self.values['status'] = -3.0
            if self.case == 'loses the arm':
                self.load.note_component('nq_system', ros_load.UNCONFIGURED)

    def publish(self):
        with self.lock:
            group = InterfaceValue(interface_names=list(self.values), values=list(self.values.values()))
        self.publisher.publish(DynamicJointState(joint_names=['controller_io'], interface_values=[group]))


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


@pytest.mark.parametrize('case, ok, cause, lost', [
    ('answers', 1, None, 0),
    # Every command changes every output from the one before: a value sent again would not go out.
    ('restarts', 4, None, 0),
    # The outputs' own state is not enough: the input wired to each must show it too.
    ('wires nothing', 0, None, 1),
    ('fails', 0, 'controller_io status -3', 0),
    ('loses the arm', 0, 'nq_system not active', 0),
    ('stays silent', 0, None, 1),
])
def test_an_output_is_answered_named_or_lost(ros, monkeypatch, case, ok, cause, lost):
    monkeypatch.setattr(ros_load, 'OUTPUT_BOUND_S', 1.0)
    tally, stop = Tally(['outputs']), threading.Event()
    load = ros_load.Load(tally, stop)
    load.watch_gpios()
    StandIn(load, load, case)
    executor = rclpy.executors.MultiThreadedExecutor(num_threads=2)
    executor.add_node(load)
    threading.Thread(target=executor.spin, daemon=True).start()
    sender = threading.Thread(target=load.run_outputs, args=(TOPIC, 'controller_io', 'nq_system', NAMES))
    sender.start()
    first = ended(tally, tally.outputs, max(ok, 1))
    stop.set()
    sender.join(WAIT_S)
    executor.shutdown(timeout_sec=2.0)
    load.destroy_node()
    assert first == {'ok': ok, 'lost': lost, 'aborted': {cause: 1} if cause else {}}


Result = GripperCommand.Result
OBJECT_M = 0.016


@pytest.mark.parametrize('status, result, target, cause', [
    (GoalStatus.STATUS_SUCCEEDED, Result(position=0.025, reached_goal=True), 0.025, ''),
    # Humble's controller calls any stall a success when stalling is allowed.
    (GoalStatus.STATUS_SUCCEEDED, Result(position=0.016, stalled=True), 0.004, ''),
    (GoalStatus.STATUS_SUCCEEDED, Result(position=0.03, stalled=True), 0.004, 'succeeded, stalled short of its target'),
    (GoalStatus.STATUS_SUCCEEDED, Result(position=0.016, stalled=True), 0.025,
     'succeeded, stalled short of its target'),
    (GoalStatus.STATUS_ABORTED, Result(position=0.03, stalled=True), 0.04, 'aborted, stalled'),
], ids=['at its target', 'grasp held on the object', 'grasp stalled before the object',
        'stalled at the object on the way out', 'aborted'])
def test_a_gripper_goal_is_done_at_its_target_or_held_on_the_object(status, result, target, cause):
    assert ros_load.gripper_reason(status, result, target, OBJECT_M) == cause


def gripper_server(node, case, released):
    """A GripperCommand action as the case wants it; a goal it never ends waits for released."""
    def run(goal):
        target = goal.request.command.position
        if case == 'never ends':
            released.wait(WAIT_S)
            goal.abort()
            return Result()
        goal.succeed()
        if case == 'stalls short':
            return Result(position=0.03, stalled=True)
        if target < OBJECT_M:
            return Result(position=OBJECT_M, stalled=True)
        return Result(position=target, reached_goal=True)
    return ActionServer(node, GripperCommand, '/soak_test_gripper', run)


@pytest.mark.parametrize('case, ok, cause, lost', [
    # Half way, open, a grasp that holds on the object, open.
    ('holds on the object', 4, None, 0),
    ('stalls short', 0, 'succeeded, stalled short of its target', 0),
    ('never ends', 0, None, 1),
])
def test_gripper_goals_are_done_named_or_lost(ros, monkeypatch, case, ok, cause, lost):
    monkeypatch.setattr(ros_load, 'GRIPPER_RESULT_S', 1.0)
    tally, stop, released = Tally(['gripper']), threading.Event(), threading.Event()
    load = ros_load.Load(tally, stop)
    load.positions['gripper_finger_joint'] = 0.04
    gripper_server(load, case, released)
    executor = rclpy.executors.MultiThreadedExecutor(num_threads=3)
    executor.add_node(load)
    threading.Thread(target=executor.spin, daemon=True).start()
    sender = threading.Thread(target=load.run_gripper,
                              args=('/soak_test_gripper', 'gripper_finger_joint', 'nq_system', OBJECT_M))
    sender.start()
    first = ended(tally, tally.gripper, max(ok, 1))
    stop.set()
    released.set()
    sender.join(WAIT_S)
    executor.shutdown(timeout_sec=2.0)
    load.destroy_node()
    assert first == {'ok': ok, 'lost': lost, 'aborted': {cause: 1} if cause else {}}
