#!/usr/bin/env python3
"""Moves every joint of the arm by --delta radians through the joint trajectory controller that
nq_control.launch.py starts (FollowJointTrajectory), and waits for the goal's result.

    source install/setup.bash
    ros2 launch nq_hardware nq_control.launch.py arm_ip:=<controller> model:=nq41 &
    /usr/bin/python3 examples/ros2/follow_joint_trajectory.py [--controller joint_trajectory_controller]
        [--delta 0.1] [--seconds 3]

Exits 0 once the controller says the goal succeeded; 1, with a line saying why, otherwise."""
import argparse
import sys

import rclpy
from control_msgs.action import FollowJointTrajectory
from control_msgs.msg import JointTrajectoryControllerState
from rclpy.action import ActionClient
from rclpy.duration import Duration
from rclpy.qos import qos_profile_sensor_data
from trajectory_msgs.msg import JointTrajectoryPoint

WAIT = 30.0  # seconds for the controller to answer at each step


def first_message(node, kind, topic, qos):
    """The first message on topic, or None after WAIT seconds."""
    got = []
    subscription = node.create_subscription(kind, topic, got.append, qos)
    end = node.get_clock().now() + Duration(seconds=WAIT)
    while not got and node.get_clock().now() < end:
        rclpy.spin_once(node, timeout_sec=0.1)
    node.destroy_subscription(subscription)
    return got[0] if got else None


def done(node, future):
    """The future's result, or None after WAIT seconds."""
    rclpy.spin_until_future_complete(node, future, timeout_sec=WAIT)
    return future.result() if future.done() else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--controller', default='joint_trajectory_controller')
    parser.add_argument('--delta', type=float, default=0.1, help='radians added to every joint')
    parser.add_argument('--seconds', type=float, default=3.0, help='time the move takes')
    args = parser.parse_args()

    rclpy.init()
    node = rclpy.create_node('follow_joint_trajectory_example')
    try:
        # The controller's own joints, where it holds them now.
        state = first_message(node, JointTrajectoryControllerState, f'/{args.controller}/controller_state',
                              qos_profile_sensor_data)
        if state is None:
            print(f'{args.controller}: no state within {WAIT:g} s: is it active?', file=sys.stderr)
            return 1
        client = ActionClient(node, FollowJointTrajectory, f'/{args.controller}/follow_joint_trajectory')
        if not client.wait_for_server(timeout_sec=WAIT):
            print(f'{args.controller}: no FollowJointTrajectory action', file=sys.stderr)
            return 1

        goal = FollowJointTrajectory.Goal()
        goal.trajectory.joint_names = list(state.joint_names)
        point = JointTrajectoryPoint()
        point.positions = [p + args.delta for p in state.feedback.positions]
        point.time_from_start = Duration(seconds=args.seconds).to_msg()
        goal.trajectory.points = [point]

        handle = done(node, client.send_goal_async(goal))
        if handle is None or not handle.accepted:
            print(f'{args.controller}: goal refused', file=sys.stderr)
            return 1
        answer = done(node, handle.get_result_async())
        if answer is None:
            print(f'{args.controller}: no result within {WAIT:g} s', file=sys.stderr)
            return 1
        result = answer.result
        if result.error_code != FollowJointTrajectory.Result.SUCCESSFUL:
            print(f'{args.controller}: goal failed ({result.error_code}): {result.error_string}', file=sys.stderr)
            return 1
        print(f'{args.controller}: goal succeeded: ' +
              ', '.join(f'{n} {p:.3f}' for n, p in zip(goal.trajectory.joint_names, point.positions)))
        return 0
    finally:
        node.destroy_node()
        rclpy.shutdown()


if __name__ == '__main__':
    sys.exit(main())
