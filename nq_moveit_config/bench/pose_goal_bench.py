#!/usr/bin/env python3
"""Pose goals planned through move_group with this workspace's kinematics plugin and with MoveIt's KDL plugin.

Two move_group processes (namespaces /ours and /kdl) get one arm's configuration as nq_moveit writes it, the
second with `kdl_kinematics_plugin/KDLKinematicsPlugin` as its kinematics solver. Each goal is tool0 at random
joints inside the URDF's limits (forward kinematics by move_group's compute_fk), planned by its
plan_kinematic_path from the SRDF's `ready` state, as MoveGroupInterface's setPoseTarget asks (0.1 mm,
0.001 rad), by both in turn. Nothing drives an arm: nothing is executed, and the joint states move_group waits
for are the ready state's, from here.

    pose_goal_bench.py [--model nq41] [--sensor t] [--goals 1500] [--seed 1]

Run with the workspace sourced. Prints, per plugin, the goals planned and the error codes of the others, and the
joints of each goal a plugin did not plan.
"""
import argparse
import collections
import os
import random
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import rclpy
import yaml
from ament_index_python.packages import get_package_prefix
from geometry_msgs.msg import Pose
from moveit_msgs.msg import Constraints, MoveItErrorCodes, OrientationConstraint, PositionConstraint, RobotState
from moveit_msgs.srv import GetMotionPlan, GetPositionFK
from rclpy.executors import SingleThreadedExecutor
from sensor_msgs.msg import JointState
from shape_msgs.msg import SolidPrimitive

KDL = 'kdl_kinematics_plugin/KDLKinematicsPlugin'
CODES = {v: k for k, v in vars(MoveItErrorCodes).items() if k.isupper() and isinstance(v, int)}


def configuration(model, sensor):
    program = os.path.join(get_package_prefix('nq_moveit_config'), 'lib', 'nq_moveit_config', 'nq_moveit')
    with tempfile.TemporaryDirectory(prefix='nq_moveit_') as folder:
        subprocess.run([program, '--model', model, '--sensor', sensor, '--via', 'driver', '--out', folder], check=True)
        files = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                files[name] = yaml.safe_load(f) if name.endswith('.yaml') else f.read()
        return files


def parameters_file(files, solver, folder, name):
    kinematics = yaml.safe_load(yaml.safe_dump(files['kinematics.yaml']))
    for group in kinematics.values():
        if solver:
            group['kinematics_solver'] = solver
    parameters = {
        'robot_description': files['robot.urdf'],
        'robot_description_semantic': files['robot.srdf'],
        'robot_description_kinematics': kinematics,
        'robot_description_planning': files['joint_limits.yaml'],
        'planning_pipelines': ['ompl'],
        'default_planning_pipeline': 'ompl',
        'ompl': files['ompl_planning.yaml'],
        'allow_trajectory_execution': False,
        'sensors': ['none'],
        'none': {'sensor_plugin': ''},
        'octomap_resolution': 0.1,
    }
    path = os.path.join(folder, f'{name}.yaml')
    with open(path, 'w', encoding='utf-8') as f:
        yaml.safe_dump({'/**': {'ros__parameters': parameters}}, f)
    return path


def arm_joints(urdf, srdf):
    """The ready state's joint values and each joint's limits, in the group's order."""
    limits = {}
    for joint in ElementTree.fromstring(urdf).iter('joint'):
        limit = joint.find('limit')
        if joint.get('type') == 'revolute' and limit is not None:
            limits[joint.get('name')] = (float(limit.get('lower')), float(limit.get('upper')))
    ready = ElementTree.fromstring(srdf).find("group_state[@name='ready']")
    names = [j.get('name') for j in ready.iter('joint')]
    return names, [float(j.get('value')) for j in ready.iter('joint')], [limits[n] for n in names]


def goal(pose, link, frame):
    c = Constraints()
    position = PositionConstraint(link_name=link, weight=1.0)
    position.header.frame_id = frame
    position.constraint_region.primitives.append(SolidPrimitive(type=SolidPrimitive.SPHERE, dimensions=[1e-4]))
    position.constraint_region.primitive_poses.append(Pose(position=pose.position))
    position.constraint_region.primitive_poses[0].orientation.w = 1.0
    orientation = OrientationConstraint(link_name=link, orientation=pose.orientation, weight=1.0,
                                        absolute_x_axis_tolerance=1e-3, absolute_y_axis_tolerance=1e-3,
                                        absolute_z_axis_tolerance=1e-3)
    orientation.header.frame_id = frame
    c.position_constraints.append(position)
    c.orientation_constraints.append(orientation)
    return c


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--model', default='nq41')
    parser.add_argument('--sensor', default='t')
    parser.add_argument('--goals', type=int, default=1500)
    parser.add_argument('--seed', type=int, default=1)
    args = parser.parse_args()

    files = configuration(args.model, args.sensor)
    names, ready, limits = arm_joints(files['robot.urdf'], files['robot.srdf'])
    solvers = {'ours': None, 'kdl': KDL}
    folder = tempfile.mkdtemp(prefix='pose_goal_bench_')
    groups = []
    for ns, solver in solvers.items():
        groups.append(subprocess.Popen(
            ['ros2', 'run', 'moveit_ros_move_group', 'move_group', '--ros-args', '-r', f'__ns:=/{ns}',
             '--params-file', parameters_file(files, solver, folder, ns)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
    rclpy.init()
    node = rclpy.create_node('pose_goal_bench')
    try:
        clients = {ns: node.create_client(GetMotionPlan, f'/{ns}/plan_kinematic_path') for ns in solvers}
        fk = node.create_client(GetPositionFK, '/ours/compute_fk')
        for ns, client in clients.items():
            if not client.wait_for_service(timeout_sec=60):
                sys.exit(f'/{ns}/plan_kinematic_path did not come up')
        fk.wait_for_service(timeout_sec=60)

        # One executor for the run: Jazzy's rclpy slows down call after call with one made per call.
        executor = SingleThreadedExecutor()
        executor.add_node(node)

        def call(future, timeout=60):
            executor.spin_until_future_complete(future, timeout_sec=timeout)
            if not future.done():
                raise RuntimeError(f'no answer within {timeout} s')
            return future.result()

        start = RobotState(joint_state=JointState(name=names, position=ready))
        # move_group waits up to a second for a current state at each request: the ready state, current.
        states = {ns: node.create_publisher(JointState, f'/{ns}/joint_states', 10) for ns in solvers}

        def publish_ready():
            message = JointState(name=names, position=ready)
            message.header.stamp = node.get_clock().now().to_msg()
            for publisher in states.values():
                publisher.publish(message)
        node.create_timer(0.02, publish_ready)
        draw = random.Random(args.seed)
        results = {ns: collections.Counter() for ns in solvers}
        times = {ns: [] for ns in solvers}
        for k in range(args.goals):
            q = [draw.uniform(lo, hi) for lo, hi in limits]
            request = GetPositionFK.Request(fk_link_names=['tool0'],
                                            robot_state=RobotState(joint_state=JointState(name=names, position=q)))
            request.header.frame_id = 'base_link'
            pose = call(fk.call_async(request)).pose_stamped[0].pose
            for ns, client in clients.items():
                plan = GetMotionPlan.Request()
                plan.motion_plan_request.group_name = 'arm'
                plan.motion_plan_request.start_state = start
                plan.motion_plan_request.goal_constraints.append(goal(pose, 'tool0', 'base_link'))
                plan.motion_plan_request.num_planning_attempts = 1
                plan.motion_plan_request.allowed_planning_time = 5.0
                plan.motion_plan_request.max_velocity_scaling_factor = 0.1
                plan.motion_plan_request.max_acceleration_scaling_factor = 0.1
                result = call(client.call_async(plan)).motion_plan_response
                code = result.error_code.val
                results[ns][CODES.get(code, str(code))] += 1
                if code == MoveItErrorCodes.SUCCESS:
                    times[ns].append(result.planning_time)
                else:
                    print(f'{ns}: goal {k} {CODES.get(code, code)}, joints {q!r}', flush=True)
            if (k + 1) % 100 == 0:
                print(f'{k + 1} goals: ' + ', '.join(f'{ns} {results[ns]["SUCCESS"]}' for ns in solvers), flush=True)
        for ns in solvers:
            t = sorted(times[ns])
            median = t[len(t) // 2] * 1e3 if t else float('nan')
            print(f'{args.model}_{args.sensor} {ns}: planned {results[ns]["SUCCESS"]} of {args.goals}, '
                  f'median planning time {median:.1f} ms; {dict(results[ns])}')
    finally:
        node.destroy_node()
        if rclpy.ok():  # a Ctrl-C shut it down already
            rclpy.shutdown()
        for group in groups:
            os.killpg(group.pid, signal.SIGINT)
        for group in groups:
            try:
                group.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(group.pid, signal.SIGKILL)


if __name__ == '__main__':
    main()
