"""The simulated controller behind the launch files' sim:=true: sim_controller on free loopback ports, as the
arm the launch drives, and the end of the launch when it ends.

The launch files import it from nq_description's share folder:

    sys.path.insert(0, os.path.join(get_package_share_directory('nq_description'), 'launch'))
    import simulated_controller
"""
import shlex
import shutil
import socket

from launch.actions import ExecuteProcess, RegisterEventHandler
from launch.event_handlers import OnProcessExit

# What the launch sets itself: the simulator listens and answers where the arm is pointed, as the arm it drives.
SET_BY_THE_LAUNCH = ('--port', '--address', '--joints')
# With the gripper, an object between its fingers unless sim_options names one: half the fingers' travel wide
# (500 of the gripper's 1000 units), as the pick-and-place example expects it.
GRIPPER_OBJECT = '500'


def refused(name, text, why):
    return RuntimeError(f'{name}:={text} is refused: {why}')


def free_port(kind):
    """A port of 127.0.0.1 that nothing holds now."""
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def options_of(text):
    """The options of sim_options:=, refusing those the launch sets and text that is no command line."""
    try:
        options = shlex.split(text)
    except ValueError as e:
        raise refused('sim_options', text, str(e)) from None
    for option in options:
        name = option.split('=', 1)[0]
        if name in SET_BY_THE_LAUNCH:
            raise refused('sim_options', text, f'{name} is set by the launch (the simulated controller stands '
                          'where the arm is pointed, as the model the launch drives)')
    return options


def _ended(event, context):
    # Ctrl-C, or the launch ending otherwise: the simulator goes with it.
    if context.is_shutdown:
        return None
    raise RuntimeError(f'sim_controller ended (exit status {event.returncode}): the simulated controller does not '
                       'serve, so the launch stops')


def simulated_controller(joints, arm_ip, sim_options, gripper=False):
    """The simulator as an arm of `joints` joints: (actions to start, TCP port, UDP port of the push).

    arm_ip:= must be empty (the simulator is on 127.0.0.1); the actions include a handler that ends the launch,
    with the simulator's exit status, when it ends before the launch does. With the gripper, an object stands
    between its fingers.
    """
    if arm_ip:
        raise refused('arm_ip', arm_ip, 'not with sim:=true (the simulated controller is on 127.0.0.1)')
    options = options_of(sim_options)
    if gripper and not any(o.split('=', 1)[0] == '--gripper-object' for o in options):
        options += ['--gripper-object', GRIPPER_OBJECT]
    # On the PATH of a sourced workspace, as nq_service installs it.
    program = shutil.which('sim_controller')
    if program is None:
        raise refused('sim', 'true', 'sim_controller is not on the PATH: source the workspace first')
    tcp_port, udp_port = free_port(socket.SOCK_STREAM), free_port(socket.SOCK_DGRAM)
    # Stopped at the same Ctrl-C as its client, it answers the client's stop until that closes.
    process = ExecuteProcess(cmd=[program, '--port', str(tcp_port), '--joints', str(joints), '--linger', '4',
                                  *options],
                             output='screen', name='sim_controller')
    ends_launch = RegisterEventHandler(OnProcessExit(target_action=process, on_exit=_ended))
    return [process, ends_launch], tcp_port, udp_port
