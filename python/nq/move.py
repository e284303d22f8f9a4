"""A move sent without waiting for its end (block=False), to wait on, look at or stop."""

import threading
import time
from typing import Any, Optional

from . import _calls, _checks, c
from ._single import Single
from ._commands import TRAJECTORY
from .errors import NqError

# How often the watch asks the controller for its current trajectory.
POLL_S = 0.05
# Answers of an idle arm after which a move never seen running counts as ended
# (one that reached its target before the first answer).
IDLE_ANSWERS = 10


class Move(Single):
    """A move the controller accepted; it runs on while the program goes on.

    done() tells whether it has ended, wait() waits for its end and raises its failure
    (nq.NqError), stop() stops the arm. The end is the controller's trajectory running
    out: a move blended into the next one (trajectory_connect) ends with the last.
    """

    _SINGLE = "it watches one move of its Arm's connection"

    def __init__(self, arm: Any, call: str, token: object = None) -> None:
        self._arm, self._call, self._token = arm, call, token
        self._ended = _calls.Latch()
        self._error: Optional[NqError] = None
        self._stopping = False
        threading.Thread(target=self._watch, name="nq-move", daemon=True).start()

    def _watch(self) -> None:
        seen, idle = False, 0
        try:
            while True:
                if self._arm._trajectory() != 0:
                    seen = True
                elif seen or idle >= IDLE_ANSWERS:
                    break
                else:
                    idle += 1
                time.sleep(POLL_S)
            if self._stopping:
                self._error = NqError(c.NQ_ERR_NOT_COMPLETED, self._call, "stopped by stop()", self._arm._where())
            self._arm._motions.pop(self._token, None)  # ended: nothing of it left to stop
        except NqError as error:
            self._error = error
        self._ended.set()

    def done(self) -> bool:
        """True once the move has ended (or failed)."""
        return self._ended.is_set()

    def wait(self, timeout: Optional[float] = None) -> bool:
        """Waits until the move has ended, at most `timeout` seconds (None: no limit);
        True when it has, False when the time ran out first. Raises nq.NqError when the
        move failed: NQ_ERR_NOT_COMPLETED after stop(), the status of the query that
        watches it when the connection failed. Ctrl-C stops the arm, as for a move
        that blocks."""
        limit = _checks.seconds(timeout, "timeout")
        try:
            with _calls.hold():
                _calls.wait(self._ended, limit)
        except KeyboardInterrupt as interrupt:  # also one the hold's end raises
            raise self._arm._stop_after(interrupt, self._call, TRAJECTORY) from None
        if not self._ended.is_set():
            return False
        if self._error is not None:
            raise self._error
        return True

    def stop(self) -> None:
        """Stops the arm at once (Move_Stop_Cmd, acknowledged); wait() then raises
        NQ_ERR_NOT_COMPLETED unless the move had already ended."""
        self._stopping = True
        self._arm.stop()

    def __repr__(self) -> str:
        return "<nq.Move %s (%s)>" % (self._call, "ended" if self.done() else "running")

