"""libNQ_Service's C interface under its C names.

Every exported function of the headers is a ctypes function here with the header's
argument and result types (nq.c.Algo_Forward_Kinematics), every record a ctypes type
(nq.c.RobotStatus), every enumerator an int (nq.c.NQ_OK), callback typedefs CFUNCTYPE
types (nq.c.NQ_RobotStatusCallback), and the exported globals live views
(nq.c.m_nOutTime.value). STATUS_NAMES maps a status number to its name in nq_status.h.
The declarations are generated from the headers into _c_decls.py.
"""

from . import _c_decls, _library

lib = _library.load()


def _declare(names):
    for name, value in vars(_c_decls).items():
        if not name.startswith("_c") and name not in ("FUNCTIONS", "VARIABLES", "ENUMS", "RECORDS"):
            names[name] = value
    for name, restype, argtypes in _c_decls.FUNCTIONS:
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
        names[name] = function
    for name, ctype in _c_decls.VARIABLES:
        names[name] = ctype.in_dll(lib, name)
    for _, values in _c_decls.ENUMS:
        names.update(values)


_declare(globals())

STATUS_NAMES = {value: name for enum, values in _c_decls.ENUMS if enum == "NQ_Status" for name, value in values}
