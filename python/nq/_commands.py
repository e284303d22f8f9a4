"""The Arm methods that are one C call each, as a table: the Python name, the C
function, its parameters after the socket in C order, and what the method returns.

A method checks every argument (nq._checks) before it calls, raises NqError for a
status other than 0 and returns the out-parameters: one as itself, several as a
tuple, or what the row's `result` makes of them. A move with block=False returns
the nq.Move that watches it; Ctrl-C during a move's wait stops the arm first.
"""

import ctypes
import inspect
import types

from . import _checks, c
from .errors import check

_NO_DEFAULT = inspect.Parameter.empty


class In:
    """One input; kw: keyword-only in Python; hint: its type in arm.pyi."""

    def __init__(self, name, convert, default=_NO_DEFAULT, kw=False, hint="int"):
        self.name, self.convert, self.default, self.kw, self.hint = name, convert, default, kw, hint


class Out:
    """One out-parameter: make() gives the ctypes object, read(obj, arm) its value,
    hint its type in arm.pyi."""

    def __init__(self, make, read, hint="int"):
        self.make, self.read, self.hint = make, read, hint


BLOCK = In("block", lambda v, arm: _checks.flag(v, "block"), True, hint="bool")


def integer(name, default=_NO_DEFAULT, kw=False, ctype=ctypes.c_int):
    return In(name, lambda v, arm: _checks.integer(v, ctype, name), default, kw)


def u8(name, default=_NO_DEFAULT, kw=False):
    return integer(name, default, kw, ctypes.c_uint8)


def real(name, default=_NO_DEFAULT, kw=False):
    return In(name, lambda v, arm: _checks.real(v, name), default, kw, "float")


def flag(name, default=_NO_DEFAULT):
    return In(name, lambda v, arm: _checks.flag(v, name), default, hint="bool")


def name_text(name, limit=10):
    return In(name, lambda v, arm: _checks.text(v, limit, name), hint="str")


def path(name):
    return In(name, lambda v, arm: _checks.path(v, name), hint="Union[str, os.PathLike[str]]")


def joints(name="joints"):
    return In(name, lambda v, arm: _checks.joints(v, arm.joint_count, name), hint="Sequence[float]")


def pose(name="pose"):
    return In(name, lambda v, arm: _checks.pose(v, name), hint="Sequence[float]")


def out(ctype):
    return Out(ctype, lambda o, arm: o.value, "float" if ctype is ctypes.c_float else "int")


def out_joints():
    # A ctypes array's slice is a list already.
    return Out(_checks.Floats7, lambda o, arm: o[: arm.joint_count], "List[float]")


def out_record(type_name):
    hint = "List[float]" if type_name == "Pose" else "SimpleNamespace"
    return Out(lambda: getattr(c, type_name)(), lambda o, arm: _checks.to_python(o), hint)


def out_array(make):
    return Out(make, lambda o, arm: _checks.to_python(o), "List[Any]")


SPEED = u8("speed", 20)
R = u8("r", 0, kw=True)
CONNECT = integer("trajectory_connect", default=0, kw=True)
TIMEOUT = integer("timeout", default=5, kw=True)


def _state(joint_list, pose_list, errors, count):
    return types.SimpleNamespace(joints=joint_list, pose=pose_list, errors=errors[:count])


def _names(names, count):
    return names[: max(0, min(count, len(names)))]


# The library's list capacities, as its records hold them: error codes, frame names.
ErrorCodes = dict(c.JOINT_STATE._fields_)["err"]
FrameNames = dict(c.NAMES._fields_)["names"]
_FRAME_NAMES = (FrameNames, lambda o, arm: [n.name for n in _checks.to_python(o)])

# name: (C function, parameters after the socket, docstring, result)
TABLE = {
    # State and joints.
    "joint_degrees": ("Get_Joint_Degree", (out_joints(),), "The joint angles, one per joint."),
    "state": (
        "Get_Current_Arm_State",
        (out_joints(), out_record("Pose"), out_array(ErrorCodes), out(ctypes.c_uint8)),
        "The arm's state: .joints (one angle per joint), .pose (the tool's [x, y, z, rx, ry, rz]) and "
        ".errors (the controller's error codes; [0] on a healthy arm).",
        _state,
    ),
    "joint_temperatures": ("Get_Joint_Temperature", (out_joints(),), "Each joint's temperature."),
    "joint_currents": ("Get_Joint_Current", (out_joints(),), "Each joint's current."),
    "joint_voltages": ("Get_Joint_Voltage", (out_joints(),), "Each joint's voltage."),
    "software_info": ("Get_Arm_Software_Info", (out_record("ArmSoftwareInfo"),), "The controller's versions."),
    # Moves. speed: percent (1..100); r and trajectory_connect as the controller reads them.
    "movej": (
        "Movej_Cmd",
        (joints(), SPEED, R, CONNECT, BLOCK),
        "Joint move to `joints`. block: wait until the arm has finished (trajectory_connect 0); "
        "block=False: the nq.Move, to wait on.",
    ),
    "movel": ("Movel_Cmd", (pose(), SPEED, R, CONNECT, BLOCK), "Linear move of the tool to `pose`."),
    "movej_p": ("Movej_P_Cmd", (pose(), SPEED, R, CONNECT, BLOCK), "Joint-interpolated move to the tool pose `pose`."),
    "movec": (
        "Movec_Cmd",
        (pose("via"), pose("to"), SPEED, R, u8("loop", 0, kw=True), CONNECT, BLOCK),
        "Circular move through `via` to `to`.",
    ),
    "stop": ("Move_Stop_Cmd", (BLOCK,), "Stops the arm's move at once."),
    "slow_stop": ("Move_Slow_Stop_Cmd", (BLOCK,), "Stops the arm's move along its path."),
    "pause": ("Move_Pause_Cmd", (BLOCK,), "Pauses the arm's move."),
    "resume": ("Move_Continue_Cmd", (BLOCK,), "Resumes a paused move."),
    # Jog and step: until stop_jog(); direction non-zero is positive.
    "jog_joint": ("Joint_Teach_Cmd", (u8("joint"), u8("direction"), SPEED, BLOCK), "Jogs joint `joint` (from 1)."),
    "jog_position": (
        "Pos_Teach_Cmd",
        (integer("axis"), u8("direction"), SPEED, BLOCK),
        "Jogs the tool along axis 0 x, 1 y, 2 z.",
    ),
    "jog_orientation": (
        "Ort_Teach_Cmd",
        (integer("axis"), u8("direction"), SPEED, BLOCK),
        "Jogs the tool about axis 0 rx, 1 ry, 2 rz.",
    ),
    "stop_jog": ("Teach_Stop_Cmd", (BLOCK,), "Ends a jog."),
    "step_joint": ("Joint_Step_Cmd", (u8("joint"), real("step"), SPEED, BLOCK), "Turns joint `joint` by `step`."),
    # Speeds.
    "line_speed": ("Get_Arm_Line_Speed", (out(ctypes.c_float),), "The tool's linear speed limit (m/s)."),
    "set_line_speed": ("Set_Arm_Line_Speed", (real("speed"), BLOCK), "Sets the tool's linear speed limit (m/s)."),
    "angular_speed": ("Get_Arm_Angular_Speed", (out(ctypes.c_float),), "The tool's angular speed limit (rad/s)."),
    "set_angular_speed": ("Set_Arm_Angular_Speed", (real("speed"), BLOCK), "Sets the angular speed limit (rad/s)."),
    "joint_speeds": ("Get_Joint_Speed", (out_joints(),), "Each joint's speed limit (degrees per second)."),
    "set_joint_speed": ("Set_Joint_Speed", (u8("joint"), real("speed"), BLOCK), "Sets joint `joint`'s speed limit."),
    # Tool and work frames: names of at most 10 characters.
    "tool_frame": ("Get_Current_Tool_Frame", (out_record("FRAME"),), "The current tool frame."),
    "work_frame": ("Get_Current_Work_Frame", (out_record("FRAME"),), "The current work frame."),
    "tool_frames": ("Get_All_Tool_Frame", (Out(*_FRAME_NAMES), out(ctypes.c_int)), "The tool frames' names.", _names),
    "work_frames": ("Get_All_Work_Frame", (Out(*_FRAME_NAMES), out(ctypes.c_int)), "The work frames' names.", _names),
    "change_tool_frame": ("Change_Tool_Frame", (name_text("name"), BLOCK), "Makes tool frame `name` current."),
    "change_work_frame": ("Change_Work_Frame", (name_text("name"), BLOCK), "Makes work frame `name` current."),
    "set_tool_frame": (
        "Manual_Set_Tool_Frame",
        (name_text("name"), pose(), real("payload", 0.0), real("x", 0.0), real("y", 0.0), real("z", 0.0), BLOCK),
        "Creates tool frame `name` at `pose` from the flange, with its payload (kg) and the payload's centre x, y, z.",
    ),
    "set_work_frame": (
        "Manual_Set_Work_Frame",
        (name_text("name"), pose(), BLOCK),
        "Creates work frame `name` at `pose` in the base frame.",
    ),
    "delete_tool_frame": ("Delete_Tool_Frame", (name_text("name"), BLOCK), "Deletes tool frame `name`."),
    "delete_work_frame": ("Delete_Work_Frame", (name_text("name"), BLOCK), "Deletes work frame `name`."),
    # Install pose and joint limits.
    "install_pose": (
        "Get_Install_Pose",
        (out(ctypes.c_float), out(ctypes.c_float), out(ctypes.c_float)),
        "The install angles [x, y, z].",
        lambda *xyz: list(xyz),
    ),
    "set_install_pose": ("Set_Install_Pose", (real("x"), real("y"), real("z"), BLOCK), "Sets the install angles."),
    "joint_min_positions": ("Get_Joint_Min_Pos", (out_joints(),), "Each joint's lower limit."),
    "joint_max_positions": ("Get_Joint_Max_Pos", (out_joints(),), "Each joint's upper limit."),
    "set_joint_min_position": (
        "Set_Joint_Min_Pos",
        (u8("joint"), real("position"), BLOCK),
        "Sets joint `joint`'s lower limit.",
    ),
    "set_joint_max_position": (
        "Set_Joint_Max_Pos",
        (u8("joint"), real("position"), BLOCK),
        "Sets joint `joint`'s upper limit.",
    ),
    # Digital and analog I/O, channels numbered as the controller numbers them.
    "set_digital_output": ("Set_DO_State", (u8("number"), flag("state"), BLOCK), "Switches digital output `number`."),
    "digital_output": ("Get_DO_State", (u8("number"), out(ctypes.c_uint8)), "Digital output `number`: 0 or 1."),
    "digital_input": ("Get_DI_State", (u8("number"), out(ctypes.c_uint8)), "Digital input `number`: 0 or 1."),
    "set_analog_output": (
        "Set_AO_State",
        (u8("number"), real("voltage"), BLOCK),
        "Sets analog output `number` to `voltage` volts (sent in thousandths of a volt).",
    ),
    "analog_output": (
        "Get_AO_State",
        (u8("number"), out(ctypes.c_uint8)),
        "Analog output `number`, in whole volts (the fraction the controller drops).",
    ),
    "analog_input": (
        "Get_AI_State",
        (u8("number"), out(ctypes.c_uint8)),
        "Analog input `number`, in whole volts (the fraction the controller drops).",
    ),
    # Gripper: positions, speeds and forces are the controller's integers; timeout in seconds.
    "set_gripper_position": (
        "Set_Gripper_Position",
        (integer("position"), BLOCK, TIMEOUT),
        "Moves the gripper to `position`; block: wait for its finish notice.",
    ),
    "gripper_pick": (
        "Set_Gripper_Pick",
        (integer("speed"), integer("force"), BLOCK, TIMEOUT),
        "Closes the gripper until `force`.",
    ),
    "gripper_release": ("Set_Gripper_Release", (integer("speed"), BLOCK, TIMEOUT), "Opens the gripper."),
    "set_gripper_route": (
        "Set_Gripper_Route",
        (integer("minimum"), integer("maximum"), BLOCK),
        "Sets the gripper's travel.",
    ),
    "gripper_state": ("Get_Gripper_State", (out_record("GripperState"),), "The gripper's state."),
    # Real-time push settings (the state itself: latest_push, on_push).
    "push_config": (
        "Get_Realtime_Push",
        (out_record("Realtime_Push_Config"),),
        "The controller's push settings (cycle in 5 ms units).",
    ),
    # Programs on the controller (uploads: upload_trajectory, upload_program).
    "run_program": (
        "Set_Program_ID_Start",
        (integer("program_id"), integer("speed", default=50), BLOCK),
        "Runs stored program `program_id`; block: until it ends.",
    ),
    "delete_program": ("Delete_Program_Trajectory", (integer("program_id"),), "Deletes stored program `program_id`."),
    "program_run_state": ("Get_Program_Run_State", (out_record("ProgramRunState"),), "The program run state."),
    # Drag teach.
    "start_drag_teach": ("Start_Drag_Teach", (BLOCK,), "Starts drag teaching."),
    "stop_drag_teach": ("Stop_Drag_Teach", (BLOCK,), "Ends drag teaching."),
    "save_drag_teach": (
        "Save_Trajectory",
        (path("path"), out(ctypes.c_int)),
        "Saves the last drag teach's points into the file `path` (created); returns the number announced.",
    ),
}


# Calls that wait for a device to finish, or hold the controller's move channel
# meanwhile: one at a time on a connection, beside the calls that ask and are answered.
MOTION = {
    "movej", "movel", "movej_p", "movec", "step_joint", "run_program",
    "set_gripper_position", "gripper_pick", "gripper_release",
}  # fmt: skip
# Arm moves: block=False gives a Move. Ctrl-C during the wait stops the arm, also the
# wait for a move's acceptance with block=False.
MOVES = {"movej", "movel", "movej_p", "movec"}
# What a motion command sets moving, by the stop that ends it: a jog goes on until
# Teach_Stop_Cmd (stop_jog()), the rest are trajectories, which Move_Stop_Cmd ends.
TRAJECTORY, JOG = 1, 0
JOGS = {"jog_joint", "jog_position", "jog_orientation"}
# Calls that set the arm moving: one Ctrl-C interrupts is followed by a stop, as what
# it sent may still be accepted; leaving a with block on an exception stops what they
# started that may still run.
STOPPED_BY_CTRL_C = MOVES | JOGS | {"step_joint", "run_program", "resume"}
# Of them, those whose wait with block=True lasts until what they started has ended.
ENDED_WHEN_BLOCKED = MOVES | {"step_joint", "run_program"}
# Sent also while close() waits for other threads' calls: a move under way can be stopped.
WHILE_CLOSING = {"stop"}
# Stops whose acknowledgement ends what this Arm started of that kind.
SETTLES = {"stop": TRAJECTORY, "stop_jog": JOG}


def signature(params):
    kinds = inspect.Parameter
    listed = [kinds("self", kinds.POSITIONAL_OR_KEYWORD)]
    for p in params:
        if isinstance(p, In):
            kind = kinds.KEYWORD_ONLY if p.kw else kinds.POSITIONAL_OR_KEYWORD
            listed.append(kinds(p.name, kind, default=p.default))
    # Keyword-only ones last, as Python wants them.
    listed.sort(key=lambda p: p.kind == kinds.KEYWORD_ONLY)
    return inspect.Signature(listed)


def make_method(name, cname, params, doc, result=None):
    sig = signature(params)
    motion = name in MOTION
    stops = name in STOPPED_BY_CTRL_C
    kind = JOG if name in JOGS else TRAJECTORY
    ends = name in ENDED_WHEN_BLOCKED
    settles = SETTLES.get(name)
    stop = name in WHILE_CLOSING
    move = name in MOVES

    # A call without arguments of a method that needs none is not bound: a query paced
    # as a control loop asks would spend as much on binding as on its hand-off.
    defaults = {p.name: p.default for p in params if isinstance(p, In)}
    needs_none = _NO_DEFAULT not in defaults.values()

    def method(self, *args, **kwargs):
        if args or kwargs or not needs_none:
            bound = sig.bind(self, *args, **kwargs)
            bound.apply_defaults()
            values = bound.arguments
        else:
            values = defaults
        cargs, outs = [], []
        for p in params:
            if isinstance(p, In):
                cargs.append(p.convert(values[p.name], self))
            else:
                o = p.make()
                outs.append((p, o))
                cargs.append(o if isinstance(o, ctypes.Array) else ctypes.byref(o))
        # Looked up at each call, so that a test may put a recorder in its place.
        function = getattr(c, cname)
        if stops:  # sent without waiting too: an interrupted send may still be accepted
            token = self._started(kind)
            if move and not values["block"]:
                return self._move(cname, token, *cargs)
            status = self._stopping(cname, kind, function, *cargs, motion=motion)
            if status == 0 and ends and values["block"]:
                self._motions.pop(token, None)
        else:
            status = self._call(function, *cargs, motion=motion, stop=stop)
            if status == 0 and settles is not None:
                self._settled(settles)
        if status != 0:
            check(status, cname, None, self._where())
        if result is not None:
            return result(*[p.read(o, self) for p, o in outs])
        if not outs:
            return None
        if len(outs) == 1:
            p, o = outs[0]
            return p.read(o, self)
        return tuple([p.read(o, self) for p, o in outs])

    method.__name__ = method.__qualname__ = name
    method.__signature__ = sig
    method.__doc__ = "%s\n\nCalls %s." % (doc, cname)
    return method


# The types of the rows whose `result` makes their value.
_RESULT_HINTS = {"state": "SimpleNamespace", "tool_frames": "List[str]", "work_frames": "List[str]",
                 "install_pose": "List[float]"}  # fmt: skip


def stub_lines():
    """The table's methods as arm.pyi declares them."""
    lines = []
    for name, (cname, params, *rest) in TABLE.items():
        ins = [p for p in params if isinstance(p, In)]
        outs = [p.hint for p in params if isinstance(p, Out)]
        listed = ["self"]
        for p in sorted(ins, key=lambda p: p.kw):
            if p.kw and "*" not in listed:
                listed.append("*")
            listed.append("%s: %s%s" % (p.name, p.hint, "" if p.default is _NO_DEFAULT else " = ..."))
        if name in MOVES:
            returns = "Optional[Move]"
        elif name in _RESULT_HINTS:
            returns = _RESULT_HINTS[name]
        else:
            returns = "None" if not outs else outs[0] if len(outs) == 1 else "Tuple[%s]" % ", ".join(outs)
        lines.append("    def %s(%s) -> %s: ..." % (name, ", ".join(listed), returns))
    return lines


def install(cls):
    """Adds every method of the table to cls."""
    for name, row in TABLE.items():
        setattr(cls, name, make_method(name, *row))
    return cls
