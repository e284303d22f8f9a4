#!/usr/bin/python3
"""Jogs the arm from the keyboard through MoveIt Servo, as nq_moveit.launch.py servo:=true starts it.

    ros2 launch nq_moveit_config nq_moveit.launch.py model:=nq41 sim:=true servo:=true rviz:=true &
    ros2 run nq_moveit_config servo_keyboard [--linear 0.05] [--angular 0.3] [--joint 0.3] [--prefix P]
        [--no-switch]
    (or /usr/bin/python3 examples/ros2/servo_keyboard.py ...)

Keys: arrows move the tool along base x (up/down) and y (left/right), w/s along z; r/f, t/g, y/h turn it about
base x, y and z; 1 to 7 turn that joint, - reverses the joints' direction; q (or Esc, or Ctrl-C) quits. A key
press moves the arm for 0.25 s; held, the terminal's key repeat keeps it moving (after the repeat's first delay).

At start it hands the arm to servo_controller (joint_trajectory_controller off) and at exit hands it back, so
planned motion works again; --no-switch leaves the controllers as they are. The terminal is put back as it was on
every exit. Exits 0 on q, Esc or Ctrl-C; 1, with a line saying why, when Servo or the controllers do not answer."""
import argparse
import os
import select
import signal
import sys
import termios
import time
import tty

import rclpy
from control_msgs.msg import JointJog
from controller_manager_msgs.srv import SwitchController
from geometry_msgs.msg import TwistStamped
from sensor_msgs.msg import JointState

try:  # Jazzy's Servo takes one command type at a time; Humble's both.
    from moveit_msgs.srv import ServoCommandType
except ImportError:
    ServoCommandType = None

SERVO = '/servo_node'
WAIT = 30.0  # s for a service or the first joint state
PERIOD = 0.02  # s between commands while a key is held
HOLD = 0.25  # s a key press lasts
TRAJECTORY, STREAMING = 'joint_trajectory_controller', 'servo_controller'

ESC = '\x1b'
# Key: (linear x, y, z; angular x, y, z), in units of --linear and --angular.
TWISTS = {
    ESC + '[A': (1, 0, 0, 0, 0, 0), ESC + '[B': (-1, 0, 0, 0, 0, 0),
    ESC + '[D': (0, 1, 0, 0, 0, 0), ESC + '[C': (0, -1, 0, 0, 0, 0),
    'w': (0, 0, 1, 0, 0, 0), 's': (0, 0, -1, 0, 0, 0),
    'r': (0, 0, 0, 1, 0, 0), 'f': (0, 0, 0, -1, 0, 0),
    't': (0, 0, 0, 0, 1, 0), 'g': (0, 0, 0, 0, -1, 0),
    'y': (0, 0, 0, 0, 0, 1), 'h': (0, 0, 0, 0, 0, -1),
}
QUIT = ('q', ESC, '\x03')


def read_key(fd, timeout):
    """The next key (an arrow's escape sequence whole), or '' after timeout seconds."""
    if not select.select([fd], [], [], timeout)[0]:
        return ''
    key = os.read(fd, 1).decode(errors='replace')
    if key == ESC and select.select([fd], [], [], 0.01)[0]:
        key += os.read(fd, 2).decode(errors='replace')
    return key


class Jogger:
    def __init__(self, node, args):
        self.node, self.args = node, args
        self.twists = node.create_publisher(TwistStamped, f'{SERVO}/delta_twist_cmds', 10)
        self.jogs = node.create_publisher(JointJog, f'{SERVO}/delta_joint_cmds', 10)
        self.kind = None

    def call(self, kind, name, request):
        client = self.node.create_client(kind, name)
        if not client.wait_for_service(timeout_sec=WAIT):
            raise RuntimeError(f'{name} does not answer: is nq_moveit.launch.py running with servo:=true?')
        future = client.call_async(request)
        rclpy.spin_until_future_complete(self.node, future, timeout_sec=WAIT)
        if not future.done():
            raise RuntimeError(f'{name} gave no answer')
        return future.result()

    def switch(self, activate, deactivate):
        request = SwitchController.Request(activate_controllers=[activate], deactivate_controllers=[deactivate],
                                           strictness=SwitchController.Request.STRICT)
        if not self.call(SwitchController, '/controller_manager/switch_controller', request).ok:
            raise RuntimeError(f'controller_manager refused to activate {activate} and deactivate {deactivate}')

    def joints(self):
        """The arm's joints, as /joint_states names them: <prefix>joint1, <prefix>joint2, ..."""
        got = []
        subscription = self.node.create_subscription(JointState, '/joint_states', got.append, 10)
        end = time.monotonic() + WAIT
        while not got and time.monotonic() < end:
            rclpy.spin_once(self.node, timeout_sec=0.1)
        self.node.destroy_subscription(subscription)
        if not got:
            raise RuntimeError('no /joint_states')
        names = [n for n in got[0].name if n.startswith(self.args.prefix + 'joint')
                 and n[len(self.args.prefix) + 5:].isdigit()]
        return sorted(names, key=lambda n: int(n[len(self.args.prefix) + 5:]))

    def command_type(self, kind):
        """Jazzy's Servo told which command comes next (twist 1, joint jog 0)."""
        if ServoCommandType is None or kind == self.kind:
            return
        if not self.call(ServoCommandType, f'{SERVO}/switch_command_type',
                         ServoCommandType.Request(command_type=kind)).success:
            raise RuntimeError('Servo refused the command type')
        self.kind = kind

    def twist(self, units):
        self.command_type(1)
        msg = TwistStamped()
        msg.header.stamp = self.node.get_clock().now().to_msg()
        msg.header.frame_id = self.args.prefix + 'base_link'
        a = self.args
        (msg.twist.linear.x, msg.twist.linear.y, msg.twist.linear.z, msg.twist.angular.x, msg.twist.angular.y,
         msg.twist.angular.z) = [u * (a.linear if i < 3 else a.angular) for i, u in enumerate(units)]
        self.twists.publish(msg)

    def jog(self, joint, speed):
        self.command_type(0)
        msg = JointJog(joint_names=[joint], velocities=[speed])
        msg.header.stamp = self.node.get_clock().now().to_msg()
        msg.header.frame_id = self.args.prefix + 'base_link'
        self.jogs.publish(msg)


def drive(jogger, fd, joints):
    """Reads keys and streams their commands until a quit key."""
    sign, command, until = 1.0, None, 0.0
    print(f'arrows x/y, w/s z, r/f t/g y/h turn, 1-{len(joints)} joints (- reverses), q quits\r')
    while True:
        key = read_key(fd, PERIOD)
        if key in QUIT:
            return
        now = time.monotonic()
        if key in TWISTS:
            command, until = ('twist', TWISTS[key]), now + HOLD
        elif key.isdigit() and 1 <= int(key) <= len(joints):
            command, until = ('jog', (joints[int(key) - 1], sign * jogger.args.joint)), now + HOLD
        elif key == '-':
            sign = -sign
            print(f'joints turn {"+" if sign > 0 else "-"}\r')
        if command and now < until:
            if command[0] == 'twist':
                jogger.twist(command[1])
            else:
                jogger.jog(*command[1])
        rclpy.spin_once(jogger.node, timeout_sec=0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--linear', type=float, default=0.05, help='m/s along an axis (default 0.05)')
    parser.add_argument('--angular', type=float, default=0.3, help='rad/s about an axis (default 0.3)')
    parser.add_argument('--joint', type=float, default=0.3, help='rad/s of a joint (default 0.3)')
    parser.add_argument('--prefix', default='', help="The arm's prefix of links and joints")
    parser.add_argument('--no-switch', action='store_true', help='Leave the controllers as they are')
    args = parser.parse_args(rclpy.utilities.remove_ros_args(sys.argv)[1:])
    if not sys.stdin.isatty():
        print('servo_keyboard: reads keys from a terminal; stdin is none', file=sys.stderr)
        return 1
    rclpy.init()
    # A terminal closed or a kill ends the program through its finally blocks, as q does.
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda *_: sys.exit(0))
    node = rclpy.create_node('servo_keyboard')
    jogger = Jogger(node, args)
    switched = False
    fd = sys.stdin.fileno()
    saved = termios.tcgetattr(fd)
    try:
        joints = jogger.joints()
        if not args.no_switch:
            jogger.switch(STREAMING, TRAJECTORY)
            switched = True
        tty.setraw(fd)
        drive(jogger, fd, joints)
        return 0
    except KeyboardInterrupt:
        return 0
    except RuntimeError as e:
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
        print(f'servo_keyboard: {e}', file=sys.stderr)
        return 1
    finally:
        termios.tcsetattr(fd, termios.TCSADRAIN, saved)
        try:
            if switched:
                jogger.switch(TRAJECTORY, STREAMING)
        except RuntimeError as e:
            print(f'servo_keyboard: {e}', file=sys.stderr)
        node.destroy_node()
        rclpy.try_shutdown()


if __name__ == '__main__':
    sys.exit(main())
