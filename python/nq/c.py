"""libNQ_Service's C interface under its C names.

Every exported function of the headers is a ctypes function here with the header's
argument and result types (nq.c.Algo_Forward_Kinematics), every record a ctypes type
(nq.c.RobotStatus), every enumerator an int (nq.c.NQ_OK), callback typedefs CFUNCTYPE
types (nq.c.NQ_RobotStatusCallback), and the exported globals live views
(nq.c.m_nOutTime.value). STATUS_NAMES maps a status number to its name in nq_status.h.
The declarations are generated from the headers into _c_decls.py.
"""

import ctypes as _ctypes

from . import _c_decls, _library

lib = _library.load()


_not_none_types = {}


def _not_none(ctype):
    """ctype as an argument type that refuses None (NULL) before the call."""
    if not (ctype is _ctypes.c_char_p or (isinstance(ctype, type) and issubclass(ctype, _ctypes._Pointer))):
        return ctype
    if ctype not in _not_none_types:

        class NotNone(ctype):
            @classmethod
            def from_param(cls, value):
                if value is None:
                    raise TypeError("None for a pointer the function reads or writes")
                return ctype.from_param(value)

        NotNone.__name__ = NotNone.__qualname__ = ctype.__name__
        _not_none_types[ctype] = NotNone
    return _not_none_types[ctype]


def _declare(names):
    for name, value in vars(_c_decls).items():
        if not name.startswith("_c") and name not in ("FUNCTIONS", "VARIABLES", "ENUMS", "RECORDS"):
            names[name] = value
    declared = {name for name, _, _ in _c_decls.FUNCTIONS}
    for name, restype, argtypes in _c_decls.FUNCTIONS:
        function = getattr(lib, name)
        function.restype = restype
        # A command's functions (the dispatcher, its _Block and _NonBlock forms) take
        # no optional pointer: None is refused, never handed to the library as NULL.
        if name.endswith(("_Block", "_NonBlock")) or name + "_Block" in declared:
            argtypes = tuple(_not_none(t) for t in argtypes)
        function.argtypes = argtypes
        names[name] = function
    for name, ctype in _c_decls.VARIABLES:
        names[name] = ctype.in_dll(lib, name)
    for _, values in _c_decls.ENUMS:
        names.update(values)


_declare(globals())

STATUS_NAMES = {value: name for enum, values in _c_decls.ENUMS if enum == "NQ_Status" for name, value in values}
