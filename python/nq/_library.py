"""Finds and loads libNQ_Service.

In order: the file NQ_LIBRARY names; the library installed beside this package (an
install writes _install.py with its path relative to the package); the loader's own
search (LD_LIBRARY_PATH, the system's folders).
"""

import ctypes
import os

SONAME = "libNQ_Service.so.4"


def candidates():
    override = os.environ.get("NQ_LIBRARY")
    if override:
        return [override]
    found = []
    try:
        from . import _install
    except ImportError:  # a source tree: nothing is installed beside it
        pass
    else:
        here = os.path.dirname(os.path.realpath(__file__))
        found.append(os.path.normpath(os.path.join(here, _install.LIBRARY)))
    found.append(SONAME)
    return found


def load():
    # CDLL, not PyDLL: every call lets other Python threads run while it waits.
    errors = []
    for path in candidates():
        if os.sep in path and not os.path.exists(path):
            errors.append("%s: no such file" % path)
            continue
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            errors.append(str(e))
    raise ImportError("libNQ_Service not found (set NQ_LIBRARY to its path): " + "; ".join(errors))
