"""Python values to C arguments, checked before any of them reaches the library, and
C results back to Python values.

Each argument shape turns one Python value into the ctypes value of its C parameter,
or raises TypeError (a value of another kind: None, a string where a number goes) or
ValueError (the right kind, but a wrong length or outside what the C type holds).
"""

import array
import collections.abc
import ctypes
import ipaddress
import math
import numbers
import os
import socket
import struct
import threading
import types

from . import c

# The smallest double that rounds to an infinite C float: every number below it in
# magnitude converts to a finite one. Packing as C floats ('f') draws the same line.
FLOAT_BOUND = float.fromhex("0x1.ffffffp127")
# Every per-joint array is given seven places: the library reads seven values on a
# seven-joint arm, so a six-joint list never lets it read past the array.
JOINT_PLACES = 7
Floats7 = ctypes.c_float * JOINT_PLACES
# Packing as C floats refuses what is no number and what a float does not hold.
_PACK_JOINTS = {n: struct.Struct("=%df" % n) for n in (6, 7)}
# A Pose's position and Euler angles, its quaternion passed over.
POSE_VALUES = struct.Struct("=3f16x3f")
# What the joints' fast path takes as it is: exactly int and float (not bool, a subclass).
_PLAIN = frozenset((int, float))


def _int_range(ctype):
    bits = 8 * ctypes.sizeof(ctype)
    if ctype(-1).value == -1:
        return -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return 0, (1 << bits) - 1


def _number_kind(value, kind):
    # True and False are flags, not numbers; a Decimal or an object with only
    # __float__ is no numbers.Real and is refused alike in every place a number goes.
    return isinstance(value, kind) and not isinstance(value, bool)


def integer(value, ctype, what):
    """A whole number (numbers.Integral, not bool) that ctype holds."""
    if not _number_kind(value, numbers.Integral):
        raise TypeError("%s must be a whole number, not %s" % (what, type(value).__name__))
    low, high = _int_range(ctype)
    if not low <= value <= high:
        raise ValueError("%s must be from %d to %d (%s), not %d" % (what, low, high, ctype.__name__, value))
    return int(value)


def port(value, what="port"):
    """A TCP or UDP port: a whole number (not bool) from 1 to 65535."""
    if not _number_kind(value, numbers.Integral):
        raise TypeError("%s must be a whole number, not %s" % (what, type(value).__name__))
    if not 1 <= value <= 65535:
        raise ValueError("%s must be a port from 1 to 65535, not %d" % (what, value))
    return int(value)


def _dotted(value):
    try:
        return str(ipaddress.IPv4Address(value))
    except ValueError:
        return None


def address(value, what):
    """A dotted IPv4 address in strict form, four decimal numbers with no leading zeros:
    what a controller is told to send to; it resolves no names."""
    text(value, None, what)
    dotted = _dotted(value)
    if dotted is None:
        raise ValueError("%s must be a dotted IPv4 address such as 192.168.1.18, not %r" % (what, value))
    return dotted


def host(value, resolve=socket.getaddrinfo):
    """The dotted IPv4 address of `value`: an address in strict dotted form (four
    decimal numbers, no leading zeros), or a name that resolves to an IPv4 address.
    The shorter and octal forms C would also read ("127.1", "0177.0.0.1") and
    anything else are refused: they name no address, or another one than meant."""
    text(value, None, "host")
    dotted = _dotted(value)
    if dotted is not None:
        return dotted
    try:
        socket.inet_aton(value)
    except OSError:
        pass
    else:
        raise ValueError("host must be a dotted IPv4 address such as 192.168.1.18, not %r" % value)
    if not value or value != value.strip():
        raise ValueError("host must be an IPv4 address or a name, not %r" % value)
    try:
        found = resolve(value, None, socket.AF_INET, socket.SOCK_STREAM)
    except (socket.gaierror, UnicodeError) as error:
        raise ValueError("host %r does not resolve to an IPv4 address: %s" % (value, error)) from None
    return found[0][4][0]


def real(value, what):
    """A number (numbers.Real, not bool) that converts to a finite C float: below
    FLOAT_BOUND in magnitude once a double, as C converts it."""
    if not _number_kind(value, numbers.Real):
        raise TypeError("%s must be a number, not %s" % (what, type(value).__name__))
    try:
        number = float(value)
    except OverflowError:
        number = math.inf
    if not abs(number) < FLOAT_BOUND:  # NaN too
        raise ValueError("%s must be a finite number a C float holds, not %r" % (what, value))
    return number


def seconds(value, what):
    """A time limit in seconds or None (no limit): a number (not bool) up to the longest
    wait Python's threads take; a negative one is 0."""
    if value is None:
        return None
    if not _number_kind(value, numbers.Real):
        raise TypeError("%s must be a number of seconds or None, not %s" % (what, type(value).__name__))
    if not value <= threading.TIMEOUT_MAX:  # NaN too
        raise ValueError("%s must be a number of seconds up to %g, not %r" % (what, threading.TIMEOUT_MAX, value))
    return float(value) if value > 0 else 0.0


def _numpy_bool(value):
    # numpy's bool (numpy.bool_), which is neither a bool nor a number; looked up by
    # name, so that nq imports no numpy.
    kind = type(value)
    return kind.__module__ == "numpy" and kind.__name__ in ("bool_", "bool")


def flag(value, what):
    """True or False (numpy's too; 1 or 0 also do); any other truth value is refused."""
    if isinstance(value, bool) or (isinstance(value, numbers.Integral) and value in (0, 1)) or _numpy_bool(value):
        return bool(value)
    raise TypeError("%s must be True or False, not %r" % (what, value))


def text(value, limit, what):
    """A str of at most `limit` bytes (UTF-8) with no NUL, as bytes."""
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    data = value.encode()
    if b"\0" in data:
        raise ValueError("%s must not contain a NUL character" % what)
    if limit is not None and len(data) > limit:
        raise ValueError("%s must be at most %d bytes, not %d" % (what, limit, len(data)))
    return data


def path(value, what):
    """A file path: a str or an os.PathLike naming one."""
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if not isinstance(value, str):
        raise TypeError("%s must be a path (str or os.PathLike of str), not %s" % (what, type(value).__name__))
    return text(value, None, what)


def sequence(value, length, what):
    """The `length` items of a list of numbers: any sequence (list, tuple, array,
    bytes, memoryview, numpy array) but a str, whose items are str, and a mapping,
    which indexes by its keys ({1: 0, 2: 0, ...} is not a list of values)."""
    wrong = TypeError("%s must be a list of %d numbers, not %s" % (what, length, type(value).__name__))
    if isinstance(value, (str, collections.abc.Mapping)) or not hasattr(value, "__len__"):
        raise wrong
    try:
        size = len(value)
    except TypeError:  # unsized, as a 0-d numpy array is
        raise wrong from None
    if size != length:
        raise ValueError("%s must hold %d values, not %d" % (what, length, size))
    try:
        return [value[i] for i in range(length)]
    except (LookupError, TypeError, NotImplementedError):  # no indexing, or a memoryview of rows
        raise wrong from None


def floats(value, length, what, places=None):
    """`length` numbers as a C float array of `places` (default `length`) elements."""
    items = sequence(value, length, what)
    array = (ctypes.c_float * (places or length))()
    for i, item in enumerate(items):
        array[i] = real(item, "%s[%d]" % (what, i))
    return array


def joints(value, count, what="joints"):
    """One angle per joint (degrees), in a seven-place array."""
    # The kinematics' fast path, for a list or tuple of ints and floats: packing
    # refuses what rounds to no finite float, and NaN and infinity (also +inf with
    # -inf) leave the sum not finite. floats() takes every other kind, and whatever
    # the fast path refuses, and names the value that is wrong.
    if type(value) in (list, tuple) and len(value) == count and _PLAIN.issuperset(map(type, value)):
        array = Floats7()
        try:
            _PACK_JOINTS[count].pack_into(array, 0, *value)
            if math.isfinite(sum(value)):
                return array
        except (struct.error, OverflowError, KeyError):
            pass
    return floats(value, count, what, JOINT_PLACES)


def joint_vectors(value, count, what="joints"):
    """N vectors of `count` joint angles: an N x count sequence of numbers, or a buffer
    of C doubles (numpy's float64, array('d')) of shape (N, count) or of N x count
    values back to back, read where it lies when C-contiguous and writable. (doubles,
    N, flat): the values as a ctypes double array, N, and whether they came flat. The
    library refuses a value that rounds to no finite float (real()), by its index."""
    wrong = TypeError("%s must be a list of joint lists or an array of float64, not %s" % (what, type(value).__name__))
    if isinstance(value, (str, bytes, bytearray, collections.abc.Mapping)):
        raise wrong
    try:
        view = memoryview(value)
    except TypeError:
        view = None
    if view is not None and view.ndim == 0:  # one number, as a 0-d numpy array is
        raise wrong
    if view is not None and view.format == "d":
        flat = view.ndim == 1
        if not (flat and len(view) % count == 0) and not (view.ndim == 2 and view.shape[1] == count):
            shape = "(N, %d) or N x %d values" % (count, count)
            raise ValueError("%s must have shape %s, not shape %s" % (what, shape, view.shape))
        total = view.nbytes // 8
        doubles = ctypes.c_double * total
        if view.c_contiguous and not view.readonly:
            return doubles.from_buffer(view), total // count, flat
        return doubles.from_buffer_copy(view.tobytes()), total // count, flat
    values = array.array("d")
    try:
        vectors = [value[i] for i in range(len(value))]
    except (LookupError, TypeError, NotImplementedError):  # unsized, or no indexing
        raise wrong from None
    for i, vector in enumerate(vectors):
        # As joints() takes one: plain lists and tuples of ints and floats as they are
        # (the library checks the numbers), anything else checked and named here.
        if type(vector) in (list, tuple) and len(vector) == count and _PLAIN.issuperset(map(type, vector)):
            values.extend(vector)
        else:
            name = "%s[%d]" % (what, i)
            items = sequence(vector, count, name)
            values.extend(real(item, "%s[%d]" % (name, j)) for j, item in enumerate(items))
    return (ctypes.c_double * len(values)).from_buffer(values), len(vectors), False


def pose(value, what="pose"):
    """[x, y, z, rx, ry, rz] (metres, radians) as a Pose; its quaternion from the
    Euler angles, by the library."""
    if isinstance(value, c.Pose):
        _finite_pose(value, what)
        return value
    x, y, z, rx, ry, rz = floats(value, 6, what)
    p = c.Pose()
    p.position[0], p.position[1], p.position[2] = x, y, z
    p.euler = c.Euler(rx, ry, rz)
    p.quaternion = c.Algo_Euler2Quaternion(p.euler)
    return p


def _finite_pose(p, what):
    # A Pose made in C or by hand: every value the library may read must be finite.
    fields = [("position[%d]" % i, v) for i, v in enumerate(p.position)]
    for part in ("quaternion", "euler"):
        record = getattr(p, part)
        fields += [("%s.%s" % (part, name), getattr(record, name)) for name, _ in record._fields_]
    for name, v in fields:
        if not math.isfinite(v):
            raise ValueError("%s.%s must be a finite number, not %r" % (what, name, v))


def pose_list(p):
    """A Pose as [x, y, z, rx, ry, rz]."""
    return list(POSE_VALUES.unpack_from(p))


def to_python(value):
    """A C result as plain Python: records as namespaces of their fields, poses as
    [x, y, z, rx, ry, rz], arrays as lists, character arrays and C strings as str."""
    if isinstance(value, c.Pose):
        return pose_list(value)
    if isinstance(value, ctypes.Structure):
        return types.SimpleNamespace(**{name: to_python(getattr(value, name)) for name, *_ in value._fields_})
    if isinstance(value, ctypes.Array):
        if value._type_ is ctypes.c_char:
            return value.value.decode(errors="replace")
        return [to_python(v) for v in value]
    if isinstance(value, bytes):
        return value.decode(errors="replace")
    if isinstance(value, ctypes._SimpleCData):
        return to_python(value.value)
    return value


def _field(value, ctype, what):
    if what.endswith(".port"):
        return port(value, what)
    if ctype is ctypes.c_bool:
        return flag(value, what)
    if ctype in (ctypes.c_float, ctypes.c_double):
        return real(value, what)
    if isinstance(ctype, type) and issubclass(ctype, ctypes.Array) and ctype._type_ is ctypes.c_char:
        return text(value, ctype._length_ - 1, what)
    return integer(value, ctype, what)


def record(value, ctype, what, changes=None):
    """A record of scalar and text fields from one of its kind, a mapping or a
    namespace (as to_python gives it) holding every field; `changes` replace fields."""
    if isinstance(value, ctype):
        value = to_python(value)
    fields = dict(vars(value)) if isinstance(value, types.SimpleNamespace) else value
    if not hasattr(fields, "keys"):
        kind = type(value).__name__
        raise TypeError("%s must be a %s, a mapping or a namespace, not %s" % (what, ctype.__name__, kind))
    fields = dict(fields, **(changes or {}))
    names = [name for name, *_ in ctype._fields_]
    unknown = sorted(set(fields) - set(names))
    missing = [name for name in names if name not in fields]
    if unknown or missing:
        raise ValueError("%s: unknown fields %s, missing fields %s" % (what, unknown, missing))
    out = ctype()
    for name, field_type, *_ in ctype._fields_:
        setattr(out, name, _field(fields[name], field_type, "%s.%s" % (what, name)))
    return out
