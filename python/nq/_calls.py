"""Library calls that Ctrl-C and a time limit can end.

A C function that waits keeps the thread that called it until it returns, and Python
runs a signal's handler only between two of its own instructions. So a call made on
the main thread runs on a worker thread while the main thread waits for it, ready to
raise KeyboardInterrupt. A call that is given up on goes on to its end on the worker;
what it returns then goes to the caller's `left` function, so that, say, a connection
an interrupted start made is closed.

An interrupt raised between two instructions of nq's own bookkeeping would leave it
half done (a call counted but never handed over, a stop never sent). So while nq works
on the main thread it holds SIGINT (hold()): the signal is only noted, and a wait takes
it up where nothing is half done; a wait that must not be cut short (the stop after an
interrupted move) lets it wait until the hold ends. A KeyboardInterrupt that leaves a
hold is on its way out, often to an Arm's __exit__: until the next hold begins, a
SIGINT that comes while nq's own code runs is still noted (the next hold takes it up),
and one that comes in the program's code is raised there as ever.

Only the main thread receives Ctrl-C: other threads call the library directly, unless
they give a time limit.
"""

import _signal  # signal's own functions, without the enum conversions that cost as much as a call
import _thread
import os
import signal
import threading
import time

# How long a wait goes on before it looks at the clock again.
SLICE_S = 0.02


def _release(lock):
    try:
        lock.release()
    except RuntimeError:  # released already: the waiter is awake
        pass


_main = threading.main_thread().ident


def _on_main():
    return _thread.get_ident() == _main


class _Held:
    """The main thread's hold of SIGINT: its depth, the interrupts noted, the handler
    they belong to and the lock the main thread's wait sleeps on."""

    depth = 0
    noted = 0
    handler = None
    wake = None
    lingering = False  # _note is still installed after a KeyboardInterrupt left a hold


_PACKAGE = os.path.dirname(os.path.abspath(__file__)) + os.sep


_held = _Held()


def _in_nq(frame):
    while frame is not None:
        if frame.f_code.co_filename.startswith(_PACKAGE):
            return True
        frame = frame.f_back
    return False


def _note(signum, frame):
    if _held.depth == 0 and not _in_nq(frame):
        _held.lingering = False
        _signal.signal(signal.SIGINT, _held.handler)
        return _held.handler(signum, frame)
    _held.noted += 1
    wake = _held.wake
    if wake is not None:
        _release(wake)


def _take():
    """Runs the held handler once for the interrupts noted: it raises KeyboardInterrupt,
    or does what a handler of the program's own does."""
    _held.noted = 0
    _held.handler(signal.SIGINT, None)


def take_noted():
    """Within a hold on the main thread, takes up an interrupt noted so far now, as a
    wait would (_take()), not when the hold ends."""
    if _held.depth and _held.noted and _on_main():
        _take()


class hold:
    """Within it, on the main thread, SIGINT is noted, not raised: waits take it up
    (wait(), run()), and one still noted when the outermost hold ends is raised then,
    unless a KeyboardInterrupt already leaves it."""

    __slots__ = ("active",)
    absorb = False

    def __enter__(self):
        self.active = False
        if _thread.get_ident() != _main:
            return self
        if _held.depth == 0:
            handler = _signal.getsignal(signal.SIGINT)
            if handler is not _note or not _held.lingering:
                # Ignored, the default action, or set outside Python (which could not be put back).
                if not callable(handler):
                    return self
                _held.handler, _held.noted = handler, 0
                # Until this returns the old handler may raise, and nothing is held yet.
                _signal.signal(signal.SIGINT, _note)
            _held.lingering = False
        _held.depth += 1
        self.active = True
        return self

    def __exit__(self, kind, error, trace):
        if not self.active:
            return False
        _held.depth -= 1
        if _held.depth == 0:
            if self.absorb or (kind is not None and issubclass(kind, KeyboardInterrupt)):
                _held.noted, _held.lingering = 0, True
                return False
            while _held.noted:
                # Raised as it leaves the hold, with _note still in place: a SIGINT
                # that comes while nq's code handles it (stops the arm) is noted too.
                _held.lingering = True
                _take()
            _held.lingering = False
            _signal.signal(signal.SIGINT, _held.handler)
            if _held.noted:  # came as the handler was put back
                _take()
        return False


class absorbing(hold):
    """A hold whose holder raises a KeyboardInterrupt of its own right after it:
    interrupts noted meanwhile join that one."""

    __slots__ = ()
    absorb = True


def _wait_main(ready, wake, deadline, interruptible, give_up=None, left=None):
    """Sleeps on `wake` until ready(); False once the deadline passed. An interrupt
    noted meanwhile is taken up when interruptible (give_up(left) first if it raises)."""
    before, _held.wake = _held.wake, wake
    try:
        while True:
            if ready():
                return True
            if interruptible and _held.noted:
                try:
                    _take()
                except BaseException:
                    if give_up is not None:
                        give_up(left)
                    raise
            timeout = SLICE_S
            if deadline is not None:
                timeout = deadline - time.monotonic()
                if timeout <= 0:
                    return False
                timeout = min(timeout, SLICE_S)
            wake.acquire(True, timeout)
    finally:
        _held.wake = before


class Latch:
    """A flag that threads set and clear; a wait on it wakes at once, and on the main
    thread also at Ctrl-C."""

    __slots__ = ("_set", "_lock", "_wakes")

    def __init__(self, value=False):
        self._set = value
        self._lock = _thread.allocate_lock()
        self._wakes = []

    def is_set(self):
        return self._set

    def set(self):
        with self._lock:
            self._set = True
            wakes, self._wakes = self._wakes, []
        for wake in wakes:
            _release(wake)

    def clear(self):
        self._set = False

    def _watch(self, wake):
        with self._lock:
            self._wakes.append(wake)

    def _unwatch(self, wake):
        with self._lock:
            if wake in self._wakes:
                self._wakes.remove(wake)


def wait(latch, timeout=None, interruptible=True):
    """Waits until `latch` is set, at most `timeout` seconds: whether it is. On the main
    thread Ctrl-C ends it with KeyboardInterrupt (unless not interruptible)."""
    deadline = None if timeout is None else time.monotonic() + timeout
    wake = _thread.allocate_lock()
    wake.acquire()
    latch._watch(wake)
    try:
        if not _on_main():
            while not latch.is_set():
                left = None if deadline is None else deadline - time.monotonic()
                if left is not None and left <= 0:
                    return False
                wake.acquire(True, SLICE_S if left is None else min(left, SLICE_S))
            return True
        with hold():
            return _wait_main(latch.is_set, wake, deadline, interruptible)
    finally:
        latch._unwatch(wake)


# Orders a call's end against its caller giving up on it; held for a few instructions.
_ending = _thread.allocate_lock()


class Call:
    """One call handed to a worker."""

    __slots__ = ("function", "args", "result", "error", "done", "wake", "left", "abandoned", "on_abandon")

    def __init__(self, function, args, on_abandon):
        self.function, self.args, self.on_abandon = function, args, on_abandon
        self.result = self.error = self.left = None
        self.done = self.abandoned = False
        self.wake = _thread.allocate_lock()  # released once done
        self.wake.acquire()

    def run(self):
        _current.call = self
        try:
            self.result = self.function(*self.args)
        except BaseException as error:  # handed to the caller, who raises it
            self.error = error
        _current.call = None
        with _ending:
            left = self.left
            self.done = True
        # The waiting caller needs the interpreter's lock at once: little runs here after this.
        _release(self.wake)
        if left is not None and self.error is None:
            left(self.result)

    def is_done(self):
        return self.done

    def give_up(self, left):
        """The caller stops waiting: `left` receives the result, now or once it comes."""
        with _ending:
            self.abandoned = True
            running = not self.done
            if running:
                self.left = left
        if running:
            if self.on_abandon is not None:
                self.on_abandon()
        elif left is not None and self.error is None:
            left(self.result)


_current = threading.local()


def given_up():
    """True on a worker whose caller no longer waits: what has not begun yet need not."""
    call = getattr(_current, "call", None)
    return call is not None and call.abandoned


_idle = []  # workers waiting for a call: taken and given back by single list operations


class _Worker:
    def __init__(self):
        self.wake = _thread.allocate_lock()
        self.wake.acquire()
        self.call = None
        threading.Thread(target=self._serve, name="nq-call", daemon=True).start()

    def _serve(self):
        while True:
            self.wake.acquire()
            call, self.call = self.call, None
            call.run()
            _idle.append(self)

    def start(self, call):
        self.call = call
        self.wake.release()


def _start(call):
    try:
        worker = _idle.pop()
    except IndexError:
        try:
            worker = _Worker()
        except RuntimeError:  # no thread to be had: the call runs here, to its end
            call.run()
            return
    worker.start(call)


def _forget_workers():
    # A forked child has only the thread that forked: the parent's workers are gone,
    # and a lock one of them held stays held.
    global _ending, _main
    _main = _thread.get_ident()
    _idle.clear()
    _ending = _thread.allocate_lock()
    _held.depth, _held.wake, _held.lingering = 0, None, False


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_workers)


class TimedOut(Exception):
    """The time limit passed before the call returned."""


def run(function, *args, limit=None, left=None, interruptible=True, on_abandon=None):
    """function(*args), ending with KeyboardInterrupt at Ctrl-C on the main thread
    (unless not interruptible: it then waits for the call's end, and the interrupt
    comes when the hold ends), and with TimedOut once `limit` seconds passed; `left`
    then receives what the call returns in the end, and on_abandon() is called."""
    main = _thread.get_ident() == _main
    if limit is None and not main:
        return function(*args)
    call = Call(function, args, on_abandon)
    if not main:
        _start(call)
        if not call.wake.acquire(True, limit):
            call.give_up(left)
            raise TimedOut()
    elif _held.depth:  # held already (Arm._call): its hold is handed over to the call
        _hand_over(call, limit, interruptible, left)
    else:
        with hold():
            _hand_over(call, limit, interruptible, left)
    if call.error is not None:
        raise call.error
    return call.result


def _hand_over(call, limit, interruptible, left):
    # On the main thread, under a hold.
    deadline = None if limit is None else time.monotonic() + limit
    _start(call)
    if not _wait_main(call.is_done, call.wake, deadline, interruptible, call.give_up, left):
        call.give_up(left)
        raise TimedOut()
