"""The controller's pushed states, handed to Python callables.

The library has one state callback for the whole process. nq gives it the C function
of a small relay library (libnq_push_relay.so), which copies each state with its origin
into a ring of 64 and returns at once: the library's UDP thread never waits for the
Python interpreter. One Python thread, "nq-push", takes the states out (in a call that
lets other Python threads run) and calls, for each state, the callable of the Arm it
belongs to: the Arm of the connection the library names, or, when it names none (no
connection or several match), every Arm whose controller has the sender's address and
pushes to the port the state came in on.

What is dropped: when the callables take longer than the push cycle, states wait in
the ring; once 64 wait, each new state drops the oldest one (dropped() counts them),
so a slow callable sees the newest states, not every state.

A callable that raises (SystemExit and KeyboardInterrupt included) is logged once
for each Arm and kind of exception (logger "nq.push"); its later failures of that kind
are counted in failures(), and the push goes on.
"""

import collections
import ctypes
import logging
import os
import threading
import weakref

from . import _checks, c

_log = logging.getLogger("nq.push")
_lock = threading.Lock()
# id(Arm) -> (weak reference to the Arm, its callable): the table never keeps an Arm
# alive, so one dropped with a callable set is still closed, with its ResourceWarning.
_callables = {}
_reported = set()  # (id(Arm), exception type) logged once
_failures = 0
_thread = None
_relay = None
_relay_function = None
_WAIT_MS = 100

# Where a state came from (RobotStatusOrigin): the connection it belongs to (-1: none
# or several), the local port it arrived on, its sender's dotted address.
Origin = collections.namedtuple("Origin", "socket port sender")


def _relay_candidates():
    override = os.environ.get("NQ_PUSH_RELAY")
    if override:
        return [override]
    return [os.path.join(os.path.dirname(os.path.abspath(__file__)), "libnq_push_relay.so")]


def _load_relay():
    global _relay, _relay_function
    if _relay is not None:
        return _relay
    errors = []
    for path in _relay_candidates():
        try:
            relay = ctypes.CDLL(path)
            break
        except OSError as e:
            errors.append(str(e))
    else:
        raise ImportError("the push relay library was not found (set NQ_PUSH_RELAY to its path): " + "; ".join(errors))
    relay.nq_relay_wait.argtypes = (ctypes.POINTER(c.RobotStatus), ctypes.POINTER(c.RobotStatusOrigin), ctypes.c_int)
    relay.nq_relay_wait.restype = ctypes.c_int
    relay.nq_relay_clear.argtypes = ()
    relay.nq_relay_clear.restype = None
    for name in ("nq_relay_dropped", "nq_relay_received"):
        getattr(relay, name).argtypes = ()
        getattr(relay, name).restype = ctypes.c_ulonglong
    # The relay's C function itself, as the library's callback type: no Python runs
    # when the library calls it.
    address = ctypes.cast(relay.nq_relay_push, ctypes.c_void_p).value
    _relay_function = c.NQ_RobotStatusOriginCallback(address)
    _relay = relay
    return relay


def dropped():
    """States dropped since the process started because Python fell behind."""
    return _load_relay().nq_relay_dropped()


def failures():
    """Calls of a callable that raised, logged or not."""
    return _failures


def as_state(status, sender, joint_count):
    """A RobotStatus as a namespace of its fields: per-joint lists of joint_count
    values, err as the err_len codes received, arm_ip the sender's address."""
    state = _checks.to_python(status)
    for name, value in vars(state).items():
        if name.startswith("joint_") and isinstance(value, list):
            setattr(state, name, value[:joint_count])
    state.err = state.err[: status.err_len]
    state.arm_ip = sender
    return state


def register():
    """Gives the library the relay's callback while any Arm has a callable. Every
    Arm_Socket_Start clears the library's callback, so an Arm calls this after each
    start."""
    with _lock:
        if _callables:
            c.Realtime_Arm_Joint_State_Origin(_relay_function)


def function_of(arm):
    """The callable arm's states go to, or None."""
    with _lock:
        ref, function = _callables.get(id(arm), (None, None))
    return function if ref is not None and ref() is arm else None


def subscribe(arm, function):
    """Calls function(state) with every state of arm's own controller; None stops it."""
    global _thread
    if function is None:
        with _lock:
            if _callables.pop(id(arm), None) is not None and not _callables:
                c.Realtime_Arm_Joint_State_Origin(c.NQ_RobotStatusOriginCallback())  # none
            # A later callable of this Arm is reported afresh.
            _reported.difference_update({kind for kind in _reported if kind[0] == id(arm)})
        return
    if not callable(function):
        raise TypeError("on_push takes a callable or None, not %s" % type(function).__name__)
    _load_relay()
    with _lock:
        first = not _callables
        _callables[id(arm)] = (weakref.ref(arm), function)
        if first:
            _relay.nq_relay_clear()
            c.Realtime_Arm_Joint_State_Origin(_relay_function)
        if _thread is None:
            _thread = threading.Thread(target=_run, name="nq-push", daemon=True)
            _thread.start()


def _report(arm, error):
    global _failures
    _failures += 1
    kind = (id(arm), type(error))
    with _lock:
        if kind in _reported:
            return
        _reported.add(kind)
    _log.error(
        "the push callable of the arm at %s raised %s (reported once; the push goes on)",
        arm.address,
        type(error).__name__,
        exc_info=error,
    )


def _run():
    global _thread
    status = c.RobotStatus()
    origin = c.RobotStatusOrigin()
    while True:
        with _lock:
            if not _callables:
                _thread = None
                return
        if _relay.nq_relay_wait(ctypes.byref(status), ctypes.byref(origin), _WAIT_MS):
            _deliver(status, origin)


def _deliver(status, origin):
    # The Arms are held only while their callables run: once this returns, an Arm its
    # program dropped is closed.
    came = Origin(origin.socket, origin.port, origin.sender.decode(errors="replace"))
    with _lock:
        entries = list(_callables.values())
    for ref, function in entries:
        arm = ref()
        if arm is None or not arm._receives(came):
            continue
        try:
            function(as_state(status, came.sender, arm.joint_count))
        except BaseException as error:  # nothing a callable raises ends the push
            _report(arm, error)


def _after_fork():
    # A forked child has only the thread that forked: the push thread stayed in the
    # parent, perhaps holding the lock, and the parent's Arms are not the child's.
    global _lock, _thread
    _lock = threading.Lock()
    _callables.clear()
    _reported.clear()
    _thread = None


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_after_fork)
