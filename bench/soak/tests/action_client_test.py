"""The soak's action client keeps an answer that arrives before its request is written down.

The interleaving is forced: the client's request call returns only once the executor's
thread has taken the answer from the middleware, the moment rclpy's own client loses it."""
import threading

import pytest

rclpy = pytest.importorskip('rclpy')
from action_msgs.msg import GoalStatus  # noqa: E402
# The driver's own action type: installed wherever the ROS 2 packages build.
from control_msgs.action import FollowJointTrajectory as Trajectory  # noqa: E402
from rclpy.action import ActionServer, CancelResponse  # noqa: E402
from rclpy.executors import MultiThreadedExecutor  # noqa: E402

from action_client import ThreadSafeActionClient  # noqa: E402
from ros_domain import Domain  # noqa: E402

WAIT_S = 10.0
TAKE_S = 2.0


class AnswerFirst:
    """The client's middleware handle, whose send_<kind>_request returns only after the
    executor has taken the answer to it, or after TAKE_S: with the client's lock held here,
    an answer behind another one (a goal status) waits for the lock too and is not taken."""

    def __init__(self, client, handle):
        self._handle, self.taken = handle, {kind: threading.Event() for kind in ('goal', 'cancel', 'result')}
        take = client.take_data

        def take_data():
            data = take()
            for kind, event in self.taken.items():
                if kind in data:
                    event.set()
            return data
        client.take_data = take_data

    def __getattr__(self, name):
        return getattr(self._handle, name)

    def _send(self, kind, request):
        self.taken[kind].clear()
        sequence = getattr(self._handle, f'send_{kind}_request')(request)
        self.taken[kind].wait(TAKE_S)
        return sequence

    def send_goal_request(self, request):
        return self._send('goal', request)

    def send_cancel_request(self, request):
        return self._send('cancel', request)

    def send_result_request(self, request):
        return self._send('result', request)


@pytest.fixture
def node():
    domain = Domain()
    context = rclpy.context.Context()
    rclpy.init(context=context, domain_id=domain.id)
    node = rclpy.create_node('action_client_test', context=context)
    executor = MultiThreadedExecutor(num_threads=2, context=context)
    executor.add_node(node)
    spinner = threading.Thread(target=executor.spin, daemon=True)
    spinner.start()
    yield node
    executor.shutdown(timeout_sec=2.0)
    node.destroy_node()
    rclpy.shutdown(context=context)
    domain.close()


def done(future):
    finished = threading.Event()
    future.add_done_callback(lambda _: finished.set())
    return finished.wait(WAIT_S)


def answering_client(node, run):
    ActionServer(node, Trajectory, 'trajectory', run, cancel_callback=lambda _: CancelResponse.ACCEPT)
    client = ThreadSafeActionClient(node, Trajectory, 'trajectory')
    assert client.wait_for_server(timeout_sec=WAIT_S)
    client._client_handle = AnswerFirst(client, client._client_handle)
    return client


def test_goal_and_result_answers_are_kept(node):
    def succeed(goal):
        goal.succeed()
        return Trajectory.Result(error_string='reached')
    client = answering_client(node, succeed)

    sent = client.send_goal_async(Trajectory.Goal())
    assert done(sent), 'the goal answer was dropped'
    assert sent.result().accepted
    result = sent.result().get_result_async()
    assert done(result), 'the result answer was dropped'
    assert result.result().result.error_string == 'reached'


def test_a_cancel_answer_is_kept(node):
    def until_canceled(goal):
        while not goal.is_cancel_requested:
            threading.Event().wait(0.01)
        goal.canceled()
        return Trajectory.Result()
    client = answering_client(node, until_canceled)

    sent = client.send_goal_async(Trajectory.Goal())
    assert done(sent) and sent.result().accepted
    canceling = sent.result().cancel_goal_async()
    assert done(canceling), 'the cancel answer was dropped'
    assert len(canceling.result().goals_canceling) == 1
    ended = sent.result().get_result_async()
    assert done(ended) and ended.result().status == GoalStatus.STATUS_CANCELED
