"""The cases of test_null_pointers.py: every function of the headers that takes a
pointer, once for each pointer, called with that pointer null and every other
argument valid. Run as a program it is the child that makes the calls:

    null_cases.py PORT FIRST     calls cases FIRST.. on a connection to the simulated
                                 controller at 127.0.0.1:PORT, printing "call I" before
                                 and "gave I R" after case I (R its result)
"""

import ctypes
import re
import sys

from nq import _c_decls

# Null arguments the headers allow, with why: the case expects no crash and, when
# given, its result.
LEGAL_NULL = {
    ("NQ_API_Init", 1): (0, "no callback for the data lines: the library calls none"),
    ("Get_IO_State_Block", 4): (None, "speed and speed_mode are written only when both are given"),
    ("Get_IO_State_Block", 5): (None, "speed and speed_mode are written only when both are given"),
    ("Get_IO_State_With_RealtimeSpeed", 4): (None, "speed and speed_mode are written only when both are given"),
    ("Get_IO_State_With_RealtimeSpeed", 5): (None, "speed and speed_mode are written only when both are given"),
    ("MoveCartesianTool_Cmd", 1): (None, "joint is not used: the move starts from the measured joints"),
    ("Send_TrajectoryFile", 2): (None, "err_line is written only when given"),
    ("Send_TrajectoryFile_Block", 8): (None, "err_line is written only when given"),
    ("Send_Project_Block", 3): (None, "err_line is written only when given"),
    ("Algo_Robot_Description", 2): (None, "a null prefix is no prefix"),
    ("Algo_Robot_Description", 3): (None, "null hardware parameters write no ros2_control block"),
    ("Algo_Forward_Kinematics_Of_Many", 4): (0, "the bad value's index is written only when asked for"),
}
# A null function pointer registers no callback (switches the calls off).
CALLBACK_REASON = "a null callback registers none"
# A function without an int result has no status to give: a null pointer is ignored.
NO_STATUS_REASON = "no status to give: the null pointer is ignored"
# Internals whose int result is no status: the case asks only that nothing crashes.
OWN_RESULTS = (
    (r"(inverse_kinematics|invoke_|ikine|joint_overspeed_judgment|nq_algo_judgment|find_min_index|mat_|vec_"
     r"|get_time_of_day)", "a solver's or a check's own result (-1 refused, a yes/no, an index)"),
    (r"NQ_(Queue_|Enqueu|Dequeue)", "the ring's yes/no answers"),
    (r"(Get_Json_KeyCode|get_arm_status_from_string)$", "a code read from a text: 0 for none"),
    (r"handle_Recv_Json$", "a line routed or not: 0 for none"),
    (r"countLinesInFile$", "a count: -1 when there is no file to count"),
    (r"Add_List$", "any refusal to add to the pending-request list reads as a full list (20)"),
)
# Reply parsers refuse a null line as they refuse a text that is no reply of theirs (9,
# or 16 for an upload's verdict) and a null record with 19, or first refuse the line
# given here ("x").
PARSER = r"Pa(r)?ser_"
PARSER_RESULTS = {9, 16, 19}

# Room behind every valid pointer: more than any record or array the interface fills.
BUFFER_BYTES = 1 << 16


def is_pointer(t):
    return t in (ctypes.c_char_p, ctypes.c_void_p) or issubclass(t, (ctypes._Pointer, ctypes._CFuncPtr))


def cases():
    """(function name, pointer position) for every pointer argument of every function."""
    return [(name, i) for name, _, args in _c_decls.FUNCTIONS for i, t in enumerate(args) if is_pointer(t)]


def expected(name, position):
    """(the results the case may give, None for any; why) of one case."""
    _, result, args = next(f for f in _c_decls.FUNCTIONS if f[0] == name)
    if (name, position) in LEGAL_NULL:
        want, why = LEGAL_NULL[(name, position)]
        return (None if want is None else {want}), why
    if issubclass(args[position], ctypes._CFuncPtr):
        return None, CALLBACK_REASON
    if result is not ctypes.c_int:
        return None, NO_STATUS_REASON
    for pattern, why in OWN_RESULTS:
        if re.match(pattern, name):
            return None, why
    if re.match(PARSER, name):
        return PARSER_RESULTS, "a reply parser"
    return {19}, "a null pointer it needs"


def valid(t, first, sock):
    """A valid argument of type t: the connection's socket for a first int, 1 for
    another number, zeroed room behind a pointer, a zeroed record."""
    if t is ctypes.c_char_p:
        return b"x"
    if t is ctypes.c_void_p:
        return ctypes.cast(ctypes.create_string_buffer(BUFFER_BYTES), ctypes.c_void_p)
    if issubclass(t, ctypes._Pointer):
        n = max(1, BUFFER_BYTES // ctypes.sizeof(t._type_))
        return ctypes.cast((t._type_ * n)(), t)
    if issubclass(t, (ctypes.Structure, ctypes.Union)):
        return t()
    if t is ctypes.c_bool:
        return True
    if t in (ctypes.c_float, ctypes.c_double, ctypes.c_longdouble):
        return 0.0
    return sock if first and t is ctypes.c_int else 1


def null(t):
    # ctypes takes None for a data pointer, a function pointer made of nothing for a callback.
    return t() if issubclass(t, ctypes._CFuncPtr) else None


def call(c, sock, name, position):
    _, result_type, args = next(f for f in _c_decls.FUNCTIONS if f[0] == name)
    values = [null(t) if i == position else valid(t, i == 0, sock) for i, t in enumerate(args)]
    # The library's own check is what is tested: a fresh function object, without the
    # refusal of None that nq.c adds to a command's functions.
    function = c.lib[name]
    function.restype, function.argtypes = result_type, args
    result = function(*values)
    return result if isinstance(result, int) else None


def main(port, first):
    from nq import c

    c.NQ_API_Init(0, null(c.NQ_API_Init.argtypes[1]))
    # The start's queries wait as long as a busy machine may make them.
    c.m_nOutTime.value = 30000
    sock = c.Arm_Socket_Start(b"127.0.0.1", port, 30000)
    if sock < 32:
        sys.exit("no connection: %d" % sock)
    # The case's result comes before anything is sent; a call that sends anyway ends soon.
    c.m_nOutTime.value = 300
    table = cases()
    for i in range(first, len(table)):
        print("call", i, flush=True)
        result = call(c, sock, *table[i])
        print("gave", i, result, flush=True)


if __name__ == "__main__":
    main(int(sys.argv[1]), int(sys.argv[2]))
