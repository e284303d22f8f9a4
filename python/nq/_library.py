"""Finds and loads libNQ_Service.

In order: the file NQ_LIBRARY names; the library installed beside this package (an
install or the wheel writes _install.py with its path relative to the package); the
loader's own search (LD_LIBRARY_PATH, the system's folders). A wheel also carries the
libraries the library needs that an environment may lack (_install.BUNDLED): they are
loaded first, so the loader finds them already there.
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


def _load_bundled():
    try:
        from . import _install
    except ImportError:
        return
    here = os.path.dirname(os.path.realpath(__file__))
    for name in getattr(_install, "BUNDLED", ()):
        ctypes.CDLL(os.path.join(here, name), mode=ctypes.RTLD_GLOBAL)


def load():
    # CDLL, not PyDLL: every call lets other Python threads run while it waits.
    errors = []
    _load_bundled()
    for path in candidates():
        if os.sep in path and not os.path.exists(path):
            errors.append("%s: no such file" % path)
            continue
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            errors.append(str(e))
    raise ImportError("libNQ_Service not found (set NQ_LIBRARY to its path): " + "; ".join(errors))
