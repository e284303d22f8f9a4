"""The arm's description (URDF), the text libNQ_Service writes from its model tables."""

import ctypes
import functools
import reprlib
from typing import Dict, Tuple

from . import c
from .errors import check

# Wider than any robot type and sensor number the library has: it names the ones it describes.
_TYPE_SCAN = 64
_SENSOR_SCAN = 8


@functools.lru_cache(maxsize=None)
def _pairs() -> Dict[Tuple[str, str], Tuple[int, int]]:
    """{("nq41", "t"): (robot type, sensor type), ...} for every pair with a description
    ("<model>_<sensor>"; sensor names hold no "_")."""
    pairs: Dict[Tuple[str, str], Tuple[int, int]] = {}
    for t in range(_TYPE_SCAN):
        for s in range(_SENSOR_SCAN):
            name = c.Algo_Robot_Description_Name(t, s)
            if name is not None:
                model, sensor = name.decode().rsplit("_", 1)
                pairs[model, sensor] = (t, s)
    return pairs


def urdf(model: str, sensor: str = "t", prefix: str = "") -> str:
    """The URDF of an arm model ("nq41", "28_second", "generic_7", ...) with an end sensor
    ("t", "pg" or "4h"), every link and joint name after prefix ("left_").

    ValueError for a model, sensor or prefix the library has no description for.
    """
    for what, value in (("model", model), ("sensor", sensor), ("prefix", prefix)):
        if not isinstance(value, str):
            raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    pair = _pairs().get((model, sensor))
    if pair is None:
        known = sorted(s for m, s in _pairs() if m == model)
        if known:
            raise ValueError("model %s has no sensor %r; it has %s" % (model, sensor, ", ".join(known)))
        models = sorted({m for m, _ in _pairs()})
        raise ValueError("unknown model %r; known: %s" % (model, ", ".join(models)))
    bad_prefix = ValueError("prefix %s is no frame name part (letters, digits, '_' and '/', not first), or makes a "
                            "text longer than an int counts" % reprlib.repr(prefix))
    if "\0" in prefix:  # C would read the text before it
        raise bad_prefix
    length = ctypes.c_int(0)
    probe = ctypes.create_string_buffer(1)
    status = c.Algo_Robot_Description(pair[0], pair[1], prefix.encode(), None, probe, 1, ctypes.byref(length))
    if status == c.NQ_ERR_LOCAL_CHECK:
        raise bad_prefix
    if status != c.NQ_ERR_REPLY_LENGTH:
        check(status, "Algo_Robot_Description")
    if not 0 <= length.value < 2**31 - 1:  # its NUL too must fit the int size
        raise ValueError("Algo_Robot_Description: a length of %d" % length.value)
    text = ctypes.create_string_buffer(length.value + 1)
    check(c.Algo_Robot_Description(pair[0], pair[1], prefix.encode(), None, text, len(text), ctypes.byref(length)),
          "Algo_Robot_Description")
    return text.value.decode()
