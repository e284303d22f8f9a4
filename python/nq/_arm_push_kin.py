"""nq.Arm's kinematics and push switch: what each Arm computes and receives with its
own arm, whichever other Arms the process holds."""

import ctypes
import os
import socket
from typing import TYPE_CHECKING, Any, List, Optional, Sequence

from . import _checks, c
from .errors import NqError, check

_CYCLE_MS = 5  # the controller's push period is counted in 5 ms units


def _unconverted(name, library=c.lib):
    """The library function `name` without argument types: ctypes then converts nothing,
    most of a kinematics call's cost through nq.c. Only for arguments built here as the
    header types them."""
    function = library[name]
    function.restype = ctypes.c_int
    return function


# Forward kinematics keep the interpreter's lock through the call, as releasing and
# taking it back costs about as much as the computation; the library waits on no
# Python code meanwhile.
_HOLDING = ctypes.PyDLL(c.lib._name, handle=c.lib._handle)
# nq.c's function and its unconverted twin, which calls made here use in its place (a
# function put in nq.c's place, a test's recorder, is called as it is).
_FK = (c.Algo_Forward_Kinematics_Of, _unconverted("Algo_Forward_Kinematics_Of", _HOLDING))
# Many poses at once let other threads run meanwhile.
_FK_MANY = (c.Algo_Forward_Kinematics_Of_Many, _unconverted("Algo_Forward_Kinematics_Of_Many"))
_IK = (c.Algo_Inverse_Kinematics_Of, _unconverted("Algo_Inverse_Kinematics_Of"))
_Pose = c.Pose
_byref = ctypes.byref
_pose_values = _checks.POSE_VALUES.unpack_from
_joints = _checks.joints


class PushKinematics:
    """The kinematics use the model, install angles, frames and limits of this Arm's
    own arm (the library's *_Of calls), however many Arms the process holds and
    whichever started last."""

    _push_port: Optional[int] = None  # the local UDP port this Arm's controller pushes to
    _push_before: Any = None  # the controller's push settings before start_push

    if TYPE_CHECKING:  # what nq.Arm gives the methods below
        joint_count: int
        address: str
        _sock: Optional[int]

        _conn: Any
        _in_forked_child: bool

        def _socket(self) -> int: ...
        def _now(self, function: Any, *args: Any) -> int: ...
        def _check_fork(self) -> None: ...
        def _closed(self) -> NqError: ...
        def push_config(self) -> Any: ...
        def set_push_config(self, config: Any, **changes: Any) -> None: ...
        def restart(self) -> None: ...

    def forward_kinematics(self, joints: Sequence[float]) -> List[float]:
        """The tool's pose for `joints` (degrees, one per joint), in the work frame:
        [x, y, z, rx, ry, rz] in metres and radians."""
        array = _joints(joints, self.joint_count)
        pose = _Pose()
        function = c.Algo_Forward_Kinematics_Of
        if function is _FK[0]:
            function = _FK[1]
        # _now() written out: a control loop may ask this at every step.
        conn = self._conn
        if conn is None or conn.closing or self._in_forked_child:
            self._check_fork()
            raise self._closed()
        status = function(conn.sock, array, _byref(pose))
        if conn.shut:
            raise self._closed()
        if status:
            check(status, "Algo_Forward_Kinematics_Of")
        return list(_pose_values(pose))

    def forward_kinematics_many(self, joints: Any) -> Any:
        """The tool's pose for each of N joint vectors, as forward_kinematics gives it,
        bit for bit, in one library call (Algo_Forward_Kinematics_Of_Many). joints: an
        N x joint_count sequence of numbers, or a buffer of float64 (a numpy array,
        array('d')) of shape (N, joint_count) or of N x joint_count values back to
        back, read where it lies when C-contiguous and writable. The poses: a numpy
        array of shape (N, 6) when numpy is installed, else a list of N lists."""
        count = self.joint_count
        values, n, flat = _checks.joint_vectors(joints, count)
        poses = (_Pose * n)()
        bad = ctypes.c_int(-1)
        function = c.Algo_Forward_Kinematics_Of_Many
        if function is _FK_MANY[0]:
            function = _FK_MANY[1]
        status = self._now(function, values, ctypes.c_int(n), poses, _byref(bad))
        if status == c.NQ_ERR_ARGUMENT and 0 <= bad.value < len(values):
            i = bad.value
            where = "joints[%d]" % i if flat else "joints[%d][%d]" % divmod(i, count)
            raise ValueError("%s must be a finite number a C float holds, not %r" % (where, values[i]))
        check(status, "Algo_Forward_Kinematics_Of_Many")
        return _poses(poses, n)

    def inverse_kinematics(
        self, pose: Sequence[float], start: Sequence[float], orientation_from_euler: bool = True
    ) -> List[float]:
        """The joint angles (degrees) that put the tool at `pose` (metres, radians),
        searched from the joints `start`. NqError NQ_ERR_NO_SOLUTION when it is out of
        reach."""
        target = _checks.pose(pose)
        array = _checks.joints(start, self.joint_count, "start")
        use_euler = _checks.flag(orientation_from_euler, "orientation_from_euler")
        solution = _checks.Floats7()
        function = c.Algo_Inverse_Kinematics_Of
        function = _IK[1] if function is _IK[0] else function
        status = self._now(function, array, ctypes.byref(target), solution, ctypes.c_ubyte(use_euler))
        check(status, "Algo_Inverse_Kinematics_Of")
        return list(solution[: self.joint_count])

    def start_push(self, cycle_ms: int = 5, port: int = 8089, ip: Optional[str] = None) -> None:
        """Has the controller push its state every `cycle_ms` (a multiple of 5 ms) to
        UDP `port` of `ip` (default: this computer's address on the connection to the
        controller), and starts the connection again so that the library receives
        it. on_push then gets this arm's states. stop_push() restores the settings
        found here."""
        cycle = _checks.integer(cycle_ms, ctypes.c_int, "cycle_ms")
        if cycle < _CYCLE_MS or cycle % _CYCLE_MS:
            raise ValueError("cycle_ms must be a positive multiple of %d, not %d" % (_CYCLE_MS, cycle))
        port = _checks.port(port)
        # The library sends an address it cannot read as no address at all, and the
        # controller keeps pushing to its old one.
        ip = self._local_address() if ip is None else _checks.address(ip, "ip")
        before = self.push_config()
        self.set_push_config(before, enable=True, port=port, ip=ip, cycle=cycle // _CYCLE_MS)
        if self._push_before is None:
            self._push_before = before
        self._push_port = port
        self.restart()

    def stop_push(self) -> None:
        """Puts back the controller's push settings from before start_push; without a
        start_push, does nothing. on_push's callable stays, and gets states again after
        the next start_push."""
        before, self._push_before = self._push_before, None
        self._push_port = None
        if before is not None:
            self.set_push_config(before)

    def _local_address(self) -> str:
        # The address this computer's end of the connection has: the one the
        # controller reaches it at.
        with socket.socket(fileno=_dup(self._socket())) as s:
            return s.getsockname()[0]

    def _receives(self, origin: Any) -> bool:
        """Whether a state with this RobotStatusOrigin is this Arm's: from its own
        connection's controller when the library tells it, else from its controller's
        address to its push port."""
        if origin.socket >= 0:
            return origin.socket == self._sock
        return origin.sender == self.address and self._push_port in (None, origin.port)


_numpy: Any = None


def _poses(poses: Any, n: int) -> Any:
    """n Poses as [x, y, z, rx, ry, rz] each: a numpy array (n, 6) of float64, or a
    list of lists where numpy is not installed."""
    global _numpy
    if _numpy is None:
        try:
            import numpy
        except ImportError:
            _numpy = False
        else:
            _numpy = numpy
    if _numpy is False:
        return [list(values) for values in _checks.POSE_VALUES.iter_unpack(poses)]
    # A Pose is ten floats: position, quaternion, Euler angles.
    floats = _numpy.frombuffer(poses, dtype=_numpy.float32).reshape(n, 10)
    out = _numpy.empty((n, 6))
    out[:, :3] = floats[:, :3]
    out[:, 3:] = floats[:, 7:]
    return out


def _dup(fd: int) -> int:
    try:
        return os.dup(fd)
    except OSError as e:
        raise NqError(c.NQ_ERR_NO_CONNECTION, "start_push", "the connection is closed") from e

