"""What the soak's ROS 2 surfaces talk to, per distribution: the controllers nq_control.launch.py
makes for the gripper and the GPIOs (docs/ros2_control.md), and what controller_manager does to
the controllers of a component that fails. Found from the sourced install with no ROS 2 import,
so that the soak's other surfaces run without ROS 2; the messages are imported when built."""
import collections
import os
from xml.etree import ElementTree

Controllers = collections.namedtuple("Controllers", [
    "name",
    "gripper_action",    # control_msgs.action's name of the gripper controller's action
    "gripper_goal",      # (action type, joint, m) -> its goal
    "gripper_position",  # a result -> where the finger stood, m
    "device_controllers",  # the arm's controllers beside its broadcaster and trajectory controller
    "output_topic",      # (prefix, gpio's short name) -> the topic its commands go to
    "output_type",       # std_msgs.msg / control_msgs.msg name of the command's message
    "output_message",    # (message type, {gpio: (names, values)} of one topic) -> the command
])


def _joint_state_position(result):
    return result.state.position[0] if len(result.state.position) else float("nan")


CONTROLLERS = {
    # A single-joint gripper action; a forwarding controller per GPIO, one value per command
    # interface in the block's order.
    "humble": Controllers(
        name="humble",
        gripper_action="GripperCommand",
        gripper_goal=lambda action, joint, m: action.Goal(command=_message("GripperCommand")(position=m)),
        gripper_position=lambda result: result.position,
        device_controllers=("ft_sensor_broadcaster", "controller_io_controller", "tool_io_controller",
                            "arm_status_controller"),
        output_topic=lambda prefix, gpio: "/%s%s_controller/commands" % (prefix, gpio),
        output_type="Float64MultiArray",
        output_message=lambda kind, groups: kind(data=[v for _, values in groups.values() for v in values])),
    # The parallel gripper's action, a JointState of the finger; one controller for every GPIO,
    # each command naming its group and interfaces.
    "jazzy": Controllers(
        name="jazzy",
        gripper_action="ParallelGripperCommand",
        gripper_goal=lambda action, joint, m: action.Goal(
            command=_message("JointState")(name=[joint], position=[m])),
        gripper_position=_joint_state_position,
        device_controllers=("ft_sensor_broadcaster", "gpio_controller"),
        output_topic=lambda prefix, gpio: "/%sgpio_controller/commands" % prefix,
        output_type="DynamicInterfaceGroupValues",
        output_message=lambda kind, groups: kind(
            interface_groups=list(groups),
            interface_values=[_message("InterfaceValue")(interface_names=list(names), values=list(values))
                              for names, values in groups.values()])),
}

# The message modules of the names above.
_MODULES = {"GripperCommand": "control_msgs.msg", "JointState": "sensor_msgs.msg", "InterfaceValue": "control_msgs.msg",
            "Float64MultiArray": "std_msgs.msg", "DynamicInterfaceGroupValues": "control_msgs.msg"}


def _message(name):
    import importlib
    return getattr(importlib.import_module(_MODULES[name]), name)


def output_type(row):
    return _message(row.output_type)


def gripper_action(row):
    import importlib
    return getattr(importlib.import_module("control_msgs.action"), row.gripper_action)


def _share(package):
    """The package's share folder in the sourced install, None when it is not installed (as
    ament_index finds it: its marker in a prefix of AMENT_PREFIX_PATH)."""
    for prefix in filter(None, os.environ.get("AMENT_PREFIX_PATH", "").split(os.pathsep)):
        if os.path.exists(os.path.join(prefix, "share", "ament_index", "resource_index", "packages", package)):
            return os.path.join(prefix, "share", package)
    return None


def installed_controllers():
    """The row of the controllers the launch makes: by its own rule, Jazzy's where both the
    parallel gripper's and the GPIO command controller are installed."""
    jazzy = _share("parallel_gripper_controller") and _share("gpio_controllers")
    return CONTROLLERS["jazzy" if jazzy else "humble"]


def manager_deactivates_failed():
    """True where controller_manager (ros2_control 4 and later) deactivates the controllers of a
    component that fails; Humble's (2) leaves them active."""
    share = _share("controller_manager")
    if share is None:
        return False
    version = ElementTree.parse(os.path.join(share, "package.xml")).getroot().findtext("version")
    return int(version.split(".")[0]) >= 4


def recovery(trajectory, others, deactivates_failed):
    """The switches around the component's way back: (controllers deactivated before it is asked
    active, controllers activated after). Where the manager left them active, the trajectory
    controller is deactivated first, so that it holds where the arm is when activated again;
    where it deactivated them all, all of them are activated again."""
    if deactivates_failed:
        return [], [trajectory] + list(others)
    return [trajectory], [trajectory]
