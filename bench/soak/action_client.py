"""An rclpy ActionClient whose requests can be sent from any thread while an executor
spins it in another.

rclpy's ActionClient (Humble's, up to 3.3.15 at least: ros2/rclpy issue 1123) sends a
request and only then writes down its sequence number. When the executor's thread takes
the answer in between, the answer matches nothing and is dropped ("Ignoring unexpected
goal response"), and the caller's future never completes: a goal that looks lost though
the server answered it. Here the sending and the reading of answers take turns under
one lock."""
import threading

from rclpy.action import ActionClient


class ThreadSafeActionClient(ActionClient):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        # Re-entrant: a done or feedback callback run inside execute may send again.
        self._books = threading.RLock()

    def send_goal_async(self, *args, **kwargs):
        with self._books:
            return super().send_goal_async(*args, **kwargs)

    def _cancel_goal_async(self, goal_handle):
        with self._books:
            return super()._cancel_goal_async(goal_handle)

    def _get_result_async(self, goal_handle):
        with self._books:
            return super()._get_result_async(goal_handle)

    async def execute(self, taken_data):
        # The parent's execute awaits nothing, so the lock is held only while it matches
        # the answers to their requests.
        with self._books:
            return await super().execute(taken_data)
