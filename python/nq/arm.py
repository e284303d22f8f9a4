"""nq.Arm: one connection to one arm's controller."""

import ctypes
import functools
import os
import sys
import threading
import warnings

from . import _calls, _checks, _commands, c, push
from ._arm_push_kin import PushKinematics
from ._commands import JOG, TRAJECTORY
from ._single import Single
from .errors import NqError, check
from .move import Move

_init_lock = threading.Lock()
_initialised = False
# Set in a child forked after the library started: the library's threads, which
# carry every answer, stay in the parent.
_forked = False
# Started connections below this are statuses.
_FIRST_SOCKET = 32
# The stop that ends what a motion command sets moving.
_STOPS = {JOG: "Teach_Stop_Cmd", TRAJECTORY: "Move_Stop_Cmd"}
_STOP_CALLS = {JOG: "Teach_Stop_Cmd_Blcok", TRAJECTORY: "Move_Stop_Cmd_Block"}
# Moves whose wait Ctrl-C ends: the arm is stopped first.
_FORK_TEXT = (
    "this process was forked (os.fork(), or multiprocessing's 'fork' start method) from one that had started "
    "the library: its threads did not come along, so no answer would arrive. Open Arms in a process that was "
    "started, not forked (multiprocessing's 'spawn' or 'forkserver')"
)


def _init_library():
    global _initialised
    with _init_lock:
        if not _initialised:
            check(c.NQ_API_Init(0, c.NQ_Callback()), "NQ_API_Init")  # no callback
            _initialised = True


def _after_fork():
    global _forked, _init_lock
    _init_lock = threading.Lock()
    if _initialised:
        _forked = Arm._in_forked_child = True


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_after_fork)


def _say(error, words):
    """Adds `words` to the exception `error`: a KeyboardInterrupt's own message, which
    is what Ctrl-C shows; a note on any other."""
    if isinstance(error, KeyboardInterrupt):
        said = str(error)
        error.args = ("%s; %s" % (said, words) if said else words,)
    elif hasattr(error, "add_note"):
        error.add_note("nq: " + words)


class _Use:
    """One call's hold of a connection's number."""

    __slots__ = ("conn", "sock", "abandoned", "left")

    def __init__(self, conn, sock):
        self.conn, self.sock, self.abandoned, self.left = conn, sock, False, False

    def abandon(self):
        self.conn.abandon(self)

    def run(self, lock, function, args):
        """function(socket, *args) under `lock`; then the number is let go."""
        try:
            with lock:
                # An interrupted caller's call never begins late, nor one whose
                # connection was closed under it.
                if _calls.given_up() or self.conn.shut:
                    return c.NQ_ERR_NO_CONNECTION
                return function(self.sock, *args)
        finally:
            self.conn.leave(self)


class _Connection:
    """One started connection: its socket number stays the Arm's until no call uses it.

    The library hands a closed connection's number to the next start, so a number
    read before close() and used after would reach another arm. Calls hold the
    connection while they use its number. close() waits for the calls whose callers
    still wait (stops may still come meanwhile), then closes, which ends at once
    the calls still in the library: those given up on (Ctrl-C, a time limit) and,
    when close() itself is interrupted, all. Until the last of them has left, no Arm
    of the process starts (_stale), so none gets the number they may still use.
    """

    def __init__(self, sock, joint_count):
        self.sock, self.joint_count = sock, joint_count
        self.lock = threading.Lock()
        self.users = 0  # calls holding the number
        self.waited = 0  # of them, those whose caller still waits
        self.settled = _calls.Latch()  # once closing: set while waited is 0
        self.closing = False  # close() began: only stops enter
        self.shut = False  # closed in the library, or about to be
        self.stale = False  # closed while calls held the number

    def enter(self, stop=False):
        """A hold of the socket number, until leave(); None once closed (while closing,
        for any call but a stop)."""
        with self.lock:
            if self.shut or (self.closing and not stop):
                return None
            self.users += 1
            self.waited += 1
            if self.closing:  # a stop
                self.settled.clear()
            return _Use(self, self.sock)

    def _unwait(self):
        # Under self.lock: True when close() need wait for no call any more.
        self.waited -= 1
        return self.waited == 0 and self.closing

    def abandon(self, use):
        """The caller of `use` no longer waits for it."""
        with self.lock:
            if not use.left and not use.abandoned and self._unwait():
                self.settled.set()
            use.abandoned = True

    def leave(self, use):
        with self.lock:
            use.left = True
            self.users -= 1
            if not use.abandoned and self._unwait():
                self.settled.set()
            last_stale = self.users == 0 and self.stale
        if last_stale:
            _stale.leave()

    def close(self, interrupted=None):
        """Refuses new calls but stops, waits for those whose callers wait, then
        closes; Ctrl-C closes at once, once interrupted(KeyboardInterrupt), if given,
        has run. False when another thread closes it."""
        with _calls.hold():
            with self.lock:
                if self.closing:
                    return False
                self.closing = True
                if self.waited == 0:
                    self.settled.set()
            try:
                _calls.wait(self.settled)
            except KeyboardInterrupt as interrupt:
                if interrupted is not None:
                    interrupted(interrupt)
                raise
            finally:
                self.shut_down()
        return True

    def shut_down(self):
        """Closes in the library now: calls still there end at once."""
        with self.lock:
            self.closing = self.shut = True
            self.stale = self.users > 0
            if self.stale:
                _stale.enter()
        c.Arm_Socket_Close(self.sock)


class _Stale:
    """Connections closed while calls still held their numbers. A call may be on its
    way into the library with such a number, so starts wait until they have left."""

    def __init__(self):
        self.lock = threading.Lock()
        self.count = 0
        self.none = _calls.Latch(True)

    def enter(self):
        with self.lock:
            self.count += 1
            self.none.clear()

    def leave(self):
        with self.lock:
            self.count -= 1
            if self.count == 0:
                self.none.set()


_stale = _Stale()


def _close_started(sock):
    # The start of an Arm whose caller gave up on it (Ctrl-C, time limit).
    if sock >= _FIRST_SOCKET:
        c.Arm_Socket_Close(sock)


class Arm(PushKinematics, Single):
    """A connection to the controller at `host` and `port`.

    host: a dotted IPv4 address ("192.168.1.18") or a name that resolves to one
    ("localhost"); anything else raises ValueError before anything is sent. timeout:
    seconds the start may take, None for no limit; NqTimeoutError when it runs out.

    Units are the library's: joint angles in degrees, one per joint (joint_count, 6 or
    7); positions in metres; a pose is [x, y, z, rx, ry, rz], its Euler angles in
    radians; speeds of moves and jogs in percent. A status other than 0 raises
    nq.NqError. Arguments are checked before anything is sent: TypeError for a value of
    the wrong kind, ValueError for a wrong length or a number the C type does not hold;
    a closed Arm raises NqError NQ_ERR_NO_CONNECTION.

    Ctrl-C ends any call that waits with KeyboardInterrupt; a move it interrupts is
    stopped first. An Arm may be shared between threads: calls whose answers the
    library could not tell apart run one at a time, and a call racing close() runs on
    this Arm's connection or raises NqError NQ_ERR_NO_CONNECTION. A move with
    block=False returns an nq.Move to wait on.

    The first Arm of the process starts the library (NQ_API_Init). Use it in a with
    block, or call close(); an Arm dropped open is closed with a ResourceWarning.
    """

    _conn = None  # before __init__ ends, as after close()
    _in_forked_child = False  # _forked, where a lookup on self is cheaper
    _SINGLE = "it is this process's one connection to its controller; open another nq.Arm(host, port) instead"

    def __init__(self, host, port=8080, timeout=10.0):
        self._motions = {}  # what this Arm set moving that may still run: token -> kind
        self._host = _checks.text(host, None, "host").decode()
        self._port = _checks.port(port)
        limit = _checks.seconds(timeout, "timeout")
        if limit == 0:
            raise ValueError("timeout must be a positive number of seconds or None, not %r" % (timeout,))
        timeout = limit
        self._limit = timeout
        self._exchange = threading.Lock()  # the calls that ask and are answered
        self._motion = threading.Lock()  # moves and what waits for their end
        self.joint_count = 0
        self._check_fork()
        try:
            self.address = _calls.run(_checks.host, host, limit=timeout)
        except _calls.TimedOut:
            detail = "the name did not resolve within %g s" % timeout
            raise NqError(c.NQ_ERR_TIMEOUT, "getaddrinfo", detail, self._where()) from None
        _init_library()
        self._start()

    # Connection.

    def _where(self):
        return "arm at %s:%d" % (self._host, self._port)

    def _check_fork(self):
        if _forked:
            raise NqError(c.NQ_ERR_NO_CONNECTION, "Arm", _FORK_TEXT, self._where())

    def _start(self):
        self._check_fork()
        limit_ms = 0 if self._limit is None else min(int(self._limit * 1000), 2**31 - 1)
        # Calls of a connection closed under them end at once: this waits for no answer.
        if not _calls.wait(_stale.none, self._limit):
            detail = "calls of a closed connection did not end within %g s" % self._limit
            raise NqError(c.NQ_ERR_TIMEOUT, "Arm_Socket_Start", detail, self._where())
        try:
            sock = _calls.run(
                c.Arm_Socket_Start, self.address.encode(), self._port, limit_ms, limit=self._limit, left=_close_started
            )
        except _calls.TimedOut:
            detail = "no connection within %g s" % self._limit
            raise NqError(c.NQ_ERR_TIMEOUT, "Arm_Socket_Start", detail, self._where()) from None
        if sock < _FIRST_SOCKET:
            detail = None
            if sock == c.NQ_ERR_LOCAL_CHECK and c.m_nSockInfoLen.value >= len(c.SockInfo):
                detail = "all %d connections the library holds are in use: close one first" % len(c.SockInfo)
            raise NqError(sock, "Arm_Socket_Start", detail, self._where())
        index = c.Get_Socket_Idx(sock)
        if index < 0:  # closed by another thread meanwhile
            raise NqError(c.NQ_ERR_NO_CONNECTION, "Get_Socket_Idx", None, self._where())
        self.joint_count = c.SockInfo[index].joint_count
        self._conn = _Connection(sock, self.joint_count)
        push.register()

    def _closed(self):
        return NqError(c.NQ_ERR_NO_CONNECTION, "Arm", "the connection is closed", self._where())

    def _enter(self, stop=False):
        """A hold of the connection's socket number, until its run() ends."""
        if _forked:
            self._check_fork()
        conn = self._conn
        use = None if conn is None else conn.enter(stop)
        if use is None:
            raise self._closed()
        return use

    def _call(self, function, *args, motion=False, stop=False, interruptible=True):
        """function(socket, *args) on this Arm's connection, one call at a time of its
        kind: its status. A stop may still be sent while close() waits."""
        lock = self._motion if motion else self._exchange
        with _calls.hold():  # the hold is handed over to the call whatever Ctrl-C does
            use = self._enter(stop)
            return _calls.run(use.run, lock, function, args, interruptible=interruptible, on_abandon=use.abandon)

    def _stopping(self, what, kind, function, *args, then=None, **kwargs):
        """self._call(function, *args, **kwargs) for the motion command `what`, which
        sets the arm moving as `kind` says (TRAJECTORY, JOG) and whose wait Ctrl-C ends,
        then then(status) if given: its result. Whatever KeyboardInterrupt leaves here
        (from the wait, from one that came as the call ended, as what it sent may be
        under way, or from nq's hold of SIGINT as it ends) comes once the stop of
        `kind` was sent; further interrupts wait for its answer."""
        try:
            with _calls.hold():
                status = self._call(function, *args, **kwargs)
                result = status if then is None else then(status)
                _calls.take_noted()
                return result
        except KeyboardInterrupt as interrupt:
            raise self._stop_after(interrupt, what, kind) from None

    def _stop_after(self, interrupt, what, kind):
        """The KeyboardInterrupt to raise for `interrupt`, which ended the wait of the
        motion command `what`, once the stop of `kind` was sent: it says whether the
        arm stopped."""
        stopped = KeyboardInterrupt("%s interrupted on the %s: %s" % (what, self._where(), self._stop((kind,))))
        stopped.__traceback__ = interrupt.__traceback__
        return stopped

    def _started(self, kind):
        """A motion command of `kind` is about to be sent: its token, which stays in
        self._motions while what it started may still run."""
        token = object()
        self._motions[token] = kind
        return token

    def _settled(self, kind):
        """The stop of `kind` was acknowledged: what this Arm started of it ended."""
        for token, started in list(self._motions.items()):
            if started == kind:
                self._motions.pop(token, None)

    def _stop(self, kinds):
        """Sends the stop of each of `kinds` (Teach_Stop_Cmd ends a jog, Move_Stop_Cmd
        a trajectory) and waits for its answer within the library's time limit; Ctrl-C
        meanwhile joins the KeyboardInterrupt the caller raises. What came of it, in words."""
        acknowledged, failed = [], []
        with _calls.absorbing():
            for kind in sorted(set(kinds)):
                try:
                    status = self._call(getattr(c, _STOP_CALLS[kind]), stop=True, interruptible=False)
                except NqError as error:
                    failed.append(str(error))
                    continue
                if status == 0:
                    acknowledged.append(_STOPS[kind])
                    self._settled(kind)
                else:
                    failed.append(str(NqError(status, _STOP_CALLS[kind])))
        if failed:
            return "the stop failed (%s): the arm may still move" % "; ".join(failed)
        return "the arm was stopped (%s acknowledged)" % " and ".join(acknowledged)

    def _trajectory(self):
        """The controller's current trajectory type: 0 when the arm runs none."""
        mode = ctypes.c_uint()
        values = (ctypes.c_float * 7)()
        status = self._call(c.Get_Current_Trajectory, ctypes.byref(mode), values, motion=True)
        check(status, "Get_Current_Trajectory", None, self._where())
        return mode.value

    def _move(self, call, token, *args):
        """Sends a move without waiting for its end: the Move that watches it. Ctrl-C
        before the Move is handed back stops the arm: the move may have been accepted."""
        then = functools.partial(self._moving, call, token)
        return self._stopping(call, TRAJECTORY, getattr(c, call), *args, motion=True, then=then)

    def _moving(self, call, token, status):
        check(status, call, None, self._where())
        return Move(self, call, token)

    @property
    def _sock(self):
        conn = self._conn
        return None if conn is None or conn.closing else conn.sock

    def _socket(self):
        conn = self._conn
        if conn is None or conn.closing or _forked:
            self._check_fork()
            raise self._closed()
        return conn.sock

    def _now(self, function, *args):
        """function(socket, *args) on this Arm's connection, on the caller's thread: for
        calls that answer at once from the library alone (the kinematics), with no
        effect beyond their out-parameters. Nothing is held: a result is discarded
        when the connection was closed before it came, as its number may by then
        have been another arm's."""
        conn = self._conn
        if conn is None or conn.closing or _forked:
            self._check_fork()
            raise self._closed()
        status = function(conn.sock, *args)
        if conn.shut:
            raise self._closed()
        return status

    @property
    def socket(self):
        """The connection's socket number (for the C functions of nq.c)."""
        return self._socket()

    @property
    def closed(self):
        return self._sock is None

    def close(self):
        """Closes the connection (also the process's push socket, as the library
        does); a closed Arm refuses every call. Calls other threads have under way
        on it end first: close() waits for them, and stop() still works meanwhile.
        Ctrl-C ends close() with the connection closed: calls still under way then
        end with NqError NQ_ERR_NO_CONNECTION, as do calls given up on at once.
        Called while an exception is handled (in an except or finally clause, or as
        it leaves a with block), or ended by Ctrl-C, it first stops what this Arm set
        moving that may still run, and the exception says so. Closing twice does
        nothing."""
        self._close(sys.exc_info()[1])

    def _close(self, error):
        conn = self._conn
        if conn is None or conn.closing:
            return
        if error is not None and self._motions and not _forked:
            self._stop_for(error)
        push.subscribe(self, None)
        if _forked:  # the parent's connection: neither its number nor its table entry are this process's
            conn.closing = True
            return
        # Ctrl-C while other threads' calls are waited for: what this Arm set moving stops first.
        conn.close(self._stop_for if self._motions else None)

    def _stop_for(self, error):
        """Stops what this Arm set moving that may still run; `error`, the exception
        on its way out, says what came of it."""
        _say(error, "%s: %s" % (self._where(), self._stop(self._motions.values())))

    def __del__(self, _finalizing=sys.is_finalizing):
        conn = self._conn
        # At the interpreter's exit the modules close() needs may be gone already; the
        # process's end closes its connections.
        if conn is None or conn.closing or _forked or _finalizing():
            return
        warnings.warn("unclosed %r" % (self,), ResourceWarning, source=self)
        self._close(None)

    def restart(self):
        """Closes the connection and starts it again: needed after switching the push on,
        since the library opens its push socket only while a connection starts. A start
        that fails raises NqError and leaves the Arm closed."""
        function = push.function_of(self)
        self._close(None)
        self._start()
        if function is not None:
            push.subscribe(self, function)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        # Left on an exception: what this Arm set moving is stopped first. A normal
        # exit lets the arm finish what it was told to do.
        self._close(exc[1])

    def __repr__(self):
        sock = self._sock
        state = "closed" if sock is None else "socket %d, %d joints" % (sock, self.joint_count)
        return "nq.Arm(%r, %d) (%s)" % (self._host, self._port, state)

    # Real-time push.

    def set_push_config(self, config, **changes):
        """Sets the controller's push settings: `config` as push_config() gives it,
        with `changes` (enable=True, port=..., ip=..., cycle=... in 5 ms units). The
        library receives the push on a connection started after it: call restart(), or use start_push()."""
        record = _checks.record(config, c.Realtime_Push_Config, "config", changes)
        check(self._call(c.Set_Realtime_Push, record), "Set_Realtime_Push", None, self._where())

    def latest_push(self):
        """The latest state the process received: the library keeps one for all
        connections, whichever controller sent it. Its arm_ip is None: the library's
        UDP thread rewrites that text with every state, so only on_push tells arms
        apart. NqError NQ_ERR_REALTIME when no state came within the last second."""
        self._socket()
        status = c.RobotStatus()
        check(c.Get_Realtime_Arm_Joint_State(ctypes.byref(status)), "Get_Realtime_Arm_Joint_State")
        status.arm_ip = None  # never read here: another thread writes it
        return push.as_state(status, None, self.joint_count)

    def on_push(self, function):
        """Calls function(state) on the thread "nq-push" with each state this arm's
        controller pushes (see nq.push: what is dropped when it falls behind, how a
        callable that raises is reported); None stops it. state has the fields of
        nq.c.RobotStatus: per-joint lists of one value per joint, err the codes
        received, waypoint the tool pose, arm_ip the sender's address. Each Arm gets
        its own controller's states only (start_push switches the push on)."""
        self._socket()
        push.subscribe(self, function)

    # Programs and trajectory files.

    def upload_trajectory(
        self, path, *, plan_speed=50, only_save=False, save_id=0, step=False, auto_start=False, save_copy=False
    ):
        """Uploads the trajectory file `path` (at most 299 bytes) and waits for the
        controller's verdict; save_copy: upload a time-stamped copy with header lines.
        A refusal's NqError names the line the controller gives as its detail."""
        name = _checks.path(path, "path")
        if len(name) > 299:
            raise ValueError("path must be at most 299 bytes, not %d" % len(name))
        params = c.Send_Project_Params()
        params.project_path = name
        params.project_path_len = len(name)
        params.plan_speed = _checks.integer(plan_speed, ctypes.c_int32, "plan_speed")
        params.only_save = int(_checks.flag(only_save, "only_save"))
        params.save_id = _checks.integer(save_id, ctypes.c_int32, "save_id")
        params.step_flag = int(_checks.flag(step, "step"))
        params.auto_start = int(_checks.flag(auto_start, "auto_start"))
        params.save_copy = int(_checks.flag(save_copy, "save_copy"))
        line = ctypes.c_int(0)
        status = self._call(c.Send_TrajectoryFile, params, ctypes.byref(line), motion=True)
        where = "file %s, %s" % (name.decode(), self._where())
        check(status, "Send_TrajectoryFile", "line %d" % line.value if line.value else None, where)

    def upload_program(self, path, *, save_id=0, plan_speed=50):
        """Uploads the file `path` into the controller's program store without running
        it; save_id: the stored program it replaces (0: a new one, named after the file)."""
        self.upload_trajectory(path, plan_speed=plan_speed, only_save=True, save_id=save_id)

    def programs(self, page=1, page_size=10, search=""):
        """One page of the stored programs: .total_size and .list (id, size, speed,
        trajectory_name of each)."""
        data = c.ProgramTrajectoryData()
        data.page_num = _checks.integer(page, ctypes.c_int32, "page")
        data.page_size = _checks.integer(page_size, ctypes.c_int32, "page_size")
        data.vague_search = _checks.text(search, 31, "search")
        status = self._call(c.Get_Program_Trajectory_List, ctypes.byref(data))
        check(status, "Get_Program_Trajectory_List", None, self._where())
        result = _checks.to_python(data)
        shown = max(0, min(data.page_size, data.total_size - (data.page_num - 1) * data.page_size, len(result.list)))
        result.list = result.list[:shown]
        return result


_commands.install(Arm)
