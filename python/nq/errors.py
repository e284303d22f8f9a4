"""The exceptions a status other than 0 becomes."""

from typing import Any, Optional

# What each status means to the caller, where its name does not say it.
_MEANINGS: "dict[int, str]" = {
    1: "the controller refused the command: it answered false (a value outside the arm's limits, or a command "
    "its current state does not take)",
    2: "the library is not started",
    4: "no TCP socket could be made",
    5: "no connection",
    6: "the request could not be sent",
    7: "no answer within the time limit",
    8: "the controller's answer holds a value of the wrong type",
    9: "the controller's answer is not what the command expects",
    10: "the controller's answer holds a list of the wrong length",
    11: "the controller's answer holds a value of the wrong type",
    12: "another device's finish notice came",
    14: "the motion did not complete",
    15: "the path is longer than 300 characters",
    16: "the controller refused the file or project",
    17: "the file does not open, is empty, is no regular file, or shrank while it was sent",
    18: "a trajectory file upload is running",
    19: "an argument was refused",
    20: "too many requests wait for answers",
    21: "no solution: the pose is out of reach",
    22: "the save file cannot be made or written",
    24: "the controller refused the save: it announced no points",
    25: "no fresh pushed state",
    -1: "a local check failed",
    -4: "not supported",
}


class NqError(Exception):
    """A call returned a status other than 0 (NQ_OK).

    status: the number. name: its name in nq_status.h (NQ_ERR_TIMEOUT, ...), or None
    for a number the library does not define: a status the controller reported, handed
    on as it came. call: the C function that returned it. detail: what the call also
    reported, when it did (the line an upload's refusal names, ...). where: what it
    concerned (the arm's host and port, the file's path), or None.

    NqError(status, call) gives the subclass of that status: NqConnectionError (also a
    ConnectionError) for a connection that is missing or lost, NqTimeoutError (also a
    TimeoutError) for an answer that did not come in time.
    """

    def __new__(cls, status: int = 0, call: str = "", detail: Any = None, where: Optional[str] = None) -> "NqError":
        if cls is NqError:
            cls = _KINDS.get(status, NqError)
        return super().__new__(cls)

    def __init__(self, status: int, call: str, detail: Any = None, where: Optional[str] = None) -> None:
        from . import c

        self.status = status
        self.name = c.STATUS_NAMES.get(status)
        self.call = call
        self.detail = detail
        self.where = where
        if self.name is None:
            what = "the controller's own error number"
        else:
            meaning = _MEANINGS.get(status)
            what = self.name if meaning is None else "%s: %s" % (self.name, meaning)
        text = "%s returned %d (%s)" % (call, status, what)
        if detail is not None:
            text += ": %s" % (detail,)
        if where is not None:
            text += " [%s]" % (where,)
        super().__init__(text)
        # OSError, the base of the connection and time-out kinds, takes its own arguments.
        self.args = (text,)

    def __reduce__(self):
        # Rebuilt from its arguments, so that it crosses to another process.
        return (type(self), (self.status, self.call, self.detail, self.where))


class NqConnectionError(NqError, ConnectionError):
    """No connection: none could be made, the Arm is closed, or it was lost."""


class NqTimeoutError(NqError, TimeoutError):
    """No answer came within the time limit."""


_KINDS = {4: NqConnectionError, 5: NqConnectionError, 6: NqConnectionError, 7: NqTimeoutError}


def check(status: int, call: str, detail: Any = None, where: Optional[str] = None) -> None:
    """Raises NqError for a status other than 0."""
    if status != 0:
        raise NqError(status, call, detail, where)
