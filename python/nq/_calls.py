"""Library calls that Ctrl-C and a time limit can end.

A C function that waits keeps the thread that called it until it returns, and Python
runs a signal's handler only between two of its own instructions. So a call made on
the main thread runs on a worker thread while the main thread waits for it in short
slices, ready to raise KeyboardInterrupt. A call that is given up on goes on to its
end on the worker; what it returns then goes to the caller's `left` function, so
that, say, a connection an interrupted start made is closed.

Only the main thread receives Ctrl-C: other threads call the library directly, unless
they give a time limit.
"""

import os
import threading
import time

# How long a wait goes on before Python looks at pending signals again.
SLICE_S = 0.02


class Call:
    """One call handed to a worker."""

    __slots__ = ("function", "args", "result", "error", "finished", "left", "lock", "abandoned")

    def __init__(self, function, args):
        self.function, self.args = function, args
        self.result = self.error = self.left = None
        self.abandoned = False
        self.finished = threading.Event()
        self.lock = threading.Lock()

    def run(self):
        _current.call = self
        try:
            self.result = self.function(*self.args)
        except BaseException as error:  # handed to the caller, who raises it
            self.error = error
        _current.call = None
        with self.lock:
            left = self.left
            self.finished.set()
        if left is not None and self.error is None:
            left(self.result)

    def give_up(self, left):
        """The caller stops waiting: `left` receives the result, now or once it comes."""
        with self.lock:
            self.abandoned = True
            if not self.finished.is_set():
                self.left = left
                return
        if left is not None and self.error is None:
            left(self.result)


_current = threading.local()


def given_up():
    """True on a worker whose caller no longer waits: what has not begun yet need not."""
    call = getattr(_current, "call", None)
    return call is not None and call.abandoned


_idle = []  # workers waiting for a call
_idle_lock = threading.Lock()


class _Worker:
    def __init__(self):
        self.wake = threading.Semaphore(0)
        self.call = None
        threading.Thread(target=self._serve, name="nq-call", daemon=True).start()

    def _serve(self):
        while True:
            self.wake.acquire()
            call, self.call = self.call, None
            call.run()
            with _idle_lock:
                _idle.append(self)

    def start(self, call):
        self.call = call
        self.wake.release()


def _start(call):
    with _idle_lock:
        worker = _idle.pop() if _idle else None
    (worker or _Worker()).start(call)


def _forget_workers():
    # A forked child has only the thread that forked: the parent's workers are gone.
    global _idle_lock
    _idle.clear()
    _idle_lock = threading.Lock()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_workers)


class TimedOut(Exception):
    """The time limit passed before the call returned."""


def wait(event, timeout=None):
    """event.wait(timeout), in slices on the main thread, so that Ctrl-C ends it."""
    if threading.current_thread() is not threading.main_thread():
        return event.wait(timeout)
    deadline = None if timeout is None else time.monotonic() + timeout
    while not event.wait(SLICE_S if deadline is None else max(0.0, min(SLICE_S, deadline - time.monotonic()))):
        if deadline is not None and time.monotonic() >= deadline:
            return False
    return True


def run(function, *args, limit=None, left=None):
    """function(*args), ending with KeyboardInterrupt at Ctrl-C on the main thread, and
    with TimedOut once `limit` seconds passed; `left` then receives what the call
    returns in the end."""
    if limit is None and threading.current_thread() is not threading.main_thread():
        return function(*args)
    call = Call(function, args)
    _start(call)
    deadline = None if limit is None else time.monotonic() + limit
    try:
        while not call.finished.wait(SLICE_S):
            if deadline is not None and time.monotonic() >= deadline:
                raise TimedOut()
    except BaseException:
        call.give_up(left)
        raise
    if call.error is not None:
        raise call.error
    return call.result
