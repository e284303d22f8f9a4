"""nq.Arm: one connection to one arm's controller."""

import ctypes
import ipaddress
import threading

from . import _checks, _commands, c, push
from ._arm_push_kin import PushKinematics
from .errors import NqError, check

_init_lock = threading.Lock()
_initialised = False


def _init_library():
    global _initialised
    with _init_lock:
        if not _initialised:
            check(c.NQ_API_Init(0, c.NQ_Callback()), "NQ_API_Init")  # no callback
            _initialised = True


class Arm(PushKinematics):
    """A connection to the controller at `host` (a dotted IPv4 address) and `port`.

    Units are the library's: joint angles in degrees, one per joint (joint_count, 6 or
    7); positions in metres; a pose is [x, y, z, rx, ry, rz], its Euler angles in
    radians; speeds of moves and jogs in percent. A status other than 0 raises
    nq.NqError. Arguments are checked before anything is sent: TypeError for a value of
    the wrong kind, ValueError for a wrong length or a number the C type does not hold;
    a closed Arm raises NqError NQ_ERR_NO_CONNECTION.

    The first Arm of the process starts the library (NQ_API_Init). Several Arms drive
    several arms; give each connection's calls one thread at a time. Use it in a with
    block, or call close().
    """

    def __init__(self, host, port=8080):
        _checks.text(host, None, "host")
        self._port = _checks.integer(port, ctypes.c_int, "port")
        self._host = host
        try:
            self.address = str(ipaddress.IPv4Address(host))
        except ValueError:
            self.address = host  # the library refuses it (connect failed)
        self._sock = None
        self.joint_count = 0
        _init_library()
        self._start()

    # Connection.

    def _start(self):
        sock = c.Arm_Socket_Start(self._host.encode(), self._port, 5000)
        if sock < 32:
            raise NqError(sock, "Arm_Socket_Start", "%s:%d" % (self._host, self._port))
        index = c.Get_Socket_Idx(sock)
        if index < 0:  # closed by another thread meanwhile
            raise NqError(c.NQ_ERR_NO_CONNECTION, "Get_Socket_Idx")
        self._sock = sock
        self.joint_count = c.SockInfo[index].joint_count
        push.register()

    def _socket(self):
        sock = self._sock
        if sock is None:
            raise NqError(c.NQ_ERR_NO_CONNECTION, "Arm", "the connection is closed")
        return sock

    @property
    def socket(self):
        """The connection's socket number (for the C functions of nq.c)."""
        return self._socket()

    @property
    def closed(self):
        return self._sock is None

    def close(self):
        """Closes the connection (also the process's push socket, as the library
        does); a closed Arm refuses every call. Closing twice does nothing."""
        sock, self._sock = self._sock, None
        if sock is None:
            return
        push.subscribe(self, None)
        c.Arm_Socket_Close(sock)

    def restart(self):
        """Closes the connection and starts it again: needed after switching the push on,
        since the library opens its push socket only while a connection starts. A start
        that fails raises NqError and leaves the Arm closed."""
        function = push.function_of(self)
        self.close()
        self._start()
        if function is not None:
            push.subscribe(self, function)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else "socket %d, %d joints" % (self._sock, self.joint_count)
        return "nq.Arm(%r, %d) (%s)" % (self._host, self._port, state)

    # Real-time push.

    def set_push_config(self, config, **changes):
        """Sets the controller's push settings: `config` as push_config() gives it,
        with `changes` (enable=True, port=..., ip=..., cycle=... in 5 ms units). The
        library receives the push on a connection started after it: call restart()."""
        record = _checks.record(config, c.Realtime_Push_Config, "config", changes)
        check(c.Set_Realtime_Push(self._socket(), record), "Set_Realtime_Push")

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
        status = c.Send_TrajectoryFile(self._socket(), params, ctypes.byref(line))
        check(status, "Send_TrajectoryFile", "line %d" % line.value if line.value else None)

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
        check(c.Get_Program_Trajectory_List(self._socket(), ctypes.byref(data)), "Get_Program_Trajectory_List")
        result = _checks.to_python(data)
        shown = max(0, min(data.page_size, data.total_size - (data.page_num - 1) * data.page_size, len(result.list)))
        result.list = result.list[:shown]
        return result


_commands.install(Arm)
