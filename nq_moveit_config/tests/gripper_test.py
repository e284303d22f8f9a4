"""The schematic gripper through MoveIt on the simulated controller, as the README runs it (`nq_moveit.launch.py
model:=nq41 gripper:=true sim:=true`, then `ros2 run nq_moveit_config pick_and_place`): the example plans and
executes every step, and the simulator received the grasp and then the release, each with the arm on its spot, and
the arm's set-points through every pose of the example in order; MoveIt's planning scene held the box at the pick
spot, then attached to the gripper once the close had stopped on it, then left at the place spot; move_group plans the gripper group to its states,
as the MotionPlanning panel asks it to; RViz draws the gripper's links where the arm holds them; Ctrl-C ends
everything, the simulator included, with status 0 and no ERROR or WARN of ours."""
import json
import math
import os
import re
import time
import xml.etree.ElementTree as ElementTree

from ament_index_python.packages import get_package_share_directory

from launch_rows import call, controllers_active, our_lines, ros_node, row, stopped_cleanly  # noqa: F401
from launch_test import LAUNCH, READY
from rviz_view import (  # noqa: F401  (screen is a fixture)
    lit_like, link_frames, orbit_view, published_description, screen, visual_middles, wait_for_arm)

STACK = ['model:=nq41', 'gripper:=true', 'sim:=true']
# What executes a plan: until the spawners say so, move_group plans but executes nothing.
CONTROLLERS = ['joint_trajectory_controller', 'gripper_controller']
GRIPPER_LINKS = ['gripper_base', 'gripper_left_finger', 'gripper_right_finger']
FINGER = 'gripper_finger_joint'
# Sanitized, a MoveGroupInterface program reports at exit what class_loader's plugin registrations keep: ROS 2's.
QUIET = {'ASAN_OPTIONS': os.environ.get('ASAN_OPTIONS', '') + ':detect_leaks=0'}

# Where examples/ros2/pick_and_place.cpp picks and places (base_link, m): tool0 at ABOVE over each spot, DOWN lower
# on it; each arm step is said with where the tool ended.
PICK, PLACE, ABOVE, DOWN = (0.35, -0.15), (0.35, 0.15), 0.30, 0.08
STEPS = ['above the pick spot', 'down to the object', 'lift', 'above the place spot', 'down to the place spot', 'up']
# The gripper in the simulator's units, 0 closed to 1000 at the finger's whole travel (0.04 m). MoveIt's goal sampler
# puts a goal anywhere within MoveGroupInterface's joint tolerance of the named state, 1e-4 m: 2.5 units.
CLOSED, OPEN = range(1, 4), range(997, 1001)


def over(spot, z):
    return (spot[0], spot[1], z)


# The example's course, in the order the simulator must receive it: the arm's tool through each pose (within 1 mm),
# and each gripper command with its units and where the tool stands when it comes.
COURSE = [('arm', over(PICK, ABOVE)), ('arm', over(PICK, ABOVE - DOWN)), ('gripper', CLOSED, over(PICK, ABOVE - DOWN)),
          ('arm', over(PICK, ABOVE)), ('arm', over(PLACE, ABOVE)), ('arm', over(PLACE, ABOVE - DOWN)),
          ('gripper', OPEN, over(PLACE, ABOVE - DOWN)), ('arm', over(PLACE, ABOVE))]


def received(record, urdf):
    """What the simulator received, in order: ('arm', where the set-point puts tool0) for each streamed arm
    set-point (thousandths of a degree), ('gripper', units) for each gripper command."""
    joints = [j.get('name') for j in ElementTree.fromstring(urdf).iter('joint') if j.get('type') == 'revolute']
    tool = {}
    events = []
    for line in record.read_text().splitlines():
        request = json.loads(line)['request']
        command = request.get('command') if isinstance(request, dict) else None
        if command == 'movej_canfd':
            key = tuple(request['joint'])
            if key not in tool:
                frame = link_frames(urdf, 'base_link', {j: math.radians(v / 1000) for j, v in zip(joints, key)})
                tool[key] = tuple(frame['tool0'][i][3] for i in range(3))
            events.append(('arm', tool[key]))
        elif command == 'set_gripper_position':
            events.append(('gripper', request['position']))
    return events


def followed_course(events):
    """'' when events hold COURSE in order, with no gripper command besides its own; else what went otherwise."""
    steps = iter(COURSE)
    step, tool = next(steps), None
    for at, (kind, value) in enumerate(events):
        if kind == 'arm':
            tool = value
            if step[0] == 'arm' and math.dist(value, step[1]) <= 0.001:
                step = next(steps, None)
        elif step[0] != 'gripper' or value not in step[1]:
            return f'gripper to {value} where the course has {step}'
        elif tool is None or math.dist(tool, step[2]) > 0.001:
            return f'gripper to {value} with the tool at {tool}, not at {step[2]}'
        else:
            step = next(steps, None)
        if step is None:
            rest = [v for k, v in events[at + 1:] if k == 'gripper']
            return f'gripper commands after the course: {rest}' if rest else ''
    return f'the course stopped before {step}'


def box_in_scene(client, executor):
    """Where MoveIt's planning scene holds the box now: 'attached', the world position of its middle, or None."""
    from moveit_msgs.msg import PlanningSceneComponents
    from moveit_msgs.srv import GetPlanningScene

    request = GetPlanningScene.Request()
    request.components.components = (PlanningSceneComponents.WORLD_OBJECT_GEOMETRY |
                                     PlanningSceneComponents.ROBOT_STATE_ATTACHED_OBJECTS)
    future = client.call_async(request)
    executor.spin_until_future_complete(future, timeout_sec=60)
    assert future.done(), '/get_planning_scene did not answer'
    scene = future.result().scene
    if any(a.object.id == 'box' for a in scene.robot_state.attached_collision_objects):
        return 'attached'
    for o in scene.world.collision_objects:
        if o.id == 'box':
            # The object's pose, then its shape's within it (MoveIt keeps either, by version).
            q, p = o.pose.orientation, o.primitive_poses[0].position if o.primitive_poses else None
            turned = rotated((q.w, q.x, q.y, q.z), (p.x, p.y, p.z) if p else (0.0, 0.0, 0.0))
            return tuple(getattr(o.pose.position, a) + turned[i] for i, a in enumerate('xyz'))
    return None


def rotated(q, v):
    """v turned by the unit quaternion q (w, x, y, z); the zero quaternion as none."""
    w, x, y, z = q
    if (w, x, y, z) == (0, 0, 0, 0):
        return v
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
         [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
         [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)]]
    return tuple(sum(r[i][k] * v[k] for k in range(3)) for i in range(3))


def scene_course(seen):
    """The box's places in the order the scene held them, each once: ('none',), ('world', spot) or ('attached',)."""
    course = []
    for where in seen:
        step = ('attached',) if where == 'attached' else ('none',) if where is None else ('world', where[:2])
        if not course or course[-1][0] != step[0]:
            course.append(step)
    return course


def test_pick_and_place_as_the_readme_runs_it(row, tmp_path):
    record = tmp_path / 'requests.jsonl'
    # sim:=true gripper:=true puts the example's object between the fingers itself.
    launched = row.launch(*LAUNCH, *STACK, 'rviz:=false', f'sim_options:=--record {record}')
    assert launched.wait_for(READY, 180), launched.output.text
    assert controllers_active(launched, CONTROLLERS), launched.output.text
    from moveit_msgs.srv import GetPlanningScene

    seen = []
    with ros_node(row.domain.id, 'scene_watch') as (node, executor):
        # Asked from before the example starts, so that each of its steps is seen.
        client = node.create_client(GetPlanningScene, '/get_planning_scene')
        assert client.wait_for_service(timeout_sec=60)
        ran = row.start(['ros2', 'run', 'nq_moveit_config', 'pick_and_place'], dict(row.env, **QUIET))
        while ran.process.poll() is None:
            seen.append(box_in_scene(client, executor))
        seen.append(box_in_scene(client, executor))
    status = ran.wait(600)
    ran.output.join()
    out = ran.output.text
    assert status == 0, f'{out}\n--- the launch:\n{launched.output.text}'
    for step in STEPS:
        assert re.search(rf'pick_and_place: {step}: tool at .*, 0\.\d\d mm from the goal', out), f'{step}:\n{out}'
    assert re.search(r'pick_and_place: grasp: .*: held', out), out
    # In the scene: at the pick spot, attached, then at the place spot.
    course = scene_course(seen)
    places = [c for c in course if c != ('none',)]
    assert [c[0] for c in places] == ['world', 'attached', 'world'], course
    assert math.dist(places[0][1], PICK) < 0.01 and math.dist(places[2][1], PLACE) < 0.01, course
    # Open at the start is where the gripper stands: nothing to send. Then the grasp, which the object stops, and
    # the release.
    events = received(record, published_description(row))
    assert followed_course(events) == '', (followed_course(events), [e for e in events if e[0] == 'gripper'])

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, f'status {status}, left {left}:\n{launched.output.text}'
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log


def gripper_states(row):
    """The gripper group's named states in move_group's semantic description: {state: {joint: value}}."""
    out = row.about_node('param', 'get', '/move_group', 'robot_description_semantic')
    srdf = ElementTree.fromstring(out[out.index('<'):])
    return {s.get('name'): {j.get('name'): float(j.get('value')) for j in s.findall('joint')}
            for s in srdf.findall('group_state') if s.get('group') == 'gripper'}


def planned(domain, goal):
    """move_group's plan of the gripper group from where it stands to goal ({joint: value}): (status, the
    trajectory's first and last point by joint)."""
    from moveit_msgs.msg import Constraints, JointConstraint
    from moveit_msgs.srv import GetMotionPlan

    request = GetMotionPlan.Request()
    plan = request.motion_plan_request
    plan.group_name = 'gripper'
    plan.num_planning_attempts = 1
    plan.allowed_planning_time = 10.0
    # The panel's default speed and acceleration.
    plan.max_velocity_scaling_factor = plan.max_acceleration_scaling_factor = 0.1
    plan.start_state.is_diff = True
    plan.goal_constraints = [Constraints(joint_constraints=[
        JointConstraint(joint_name=j, position=v, tolerance_above=1e-4, tolerance_below=1e-4, weight=1.0)
        for j, v in goal.items()])]
    with ros_node(domain, 'gripper_plan') as (node, executor):
        answer = call(node, executor, GetMotionPlan, '/plan_kinematic_path', request).motion_plan_response
    trajectory = answer.trajectory.joint_trajectory
    ends = [dict(zip(trajectory.joint_names, p.positions)) for p in trajectory.points[:1] + trajectory.points[-1:]]
    return answer.error_code.val, ends


def joint_positions(domain, timeout=60):
    """The arm's joints as the next /joint_states message has them, by name."""
    from sensor_msgs.msg import JointState

    got = []
    with ros_node(domain, 'joint_check') as (node, executor):
        node.create_subscription(JointState, '/joint_states', got.append, 10)
        deadline = time.monotonic() + timeout
        while not got and time.monotonic() < deadline:
            executor.spin_once(timeout_sec=0.5)
    assert got, 'no /joint_states'
    return dict(zip(got[0].name, got[0].position))


def material_of(urdf, link):
    """The rgba of a link's visual material, as the description defines it."""
    robot = ElementTree.fromstring(urdf)
    (visual,) = [x.find('visual') for x in robot.findall('link') if x.get('name') == link]
    name = visual.find('material').get('name')
    (colour,) = [m.find('color') for m in robot.findall('material') if m.get('name') == name]
    return [float(v) for v in colour.get('rgba').split()]


def test_rviz_draws_the_gripper_and_move_group_plans_its_states(row, screen):
    launched = row.launch(*LAUNCH, *STACK, 'rviz:=true')
    assert launched.wait_for(READY, 180), launched.output.text
    # The kinematics plugin's line from move_group and from RViz's own node.
    assert launched.wait_for(r"group 'arm': nq_model 'nq41'", 180, times=2), launched.output.text
    assert controllers_active(launched, CONTROLLERS), launched.output.text

    # The panel's Plan with the group gripper and a goal state of its own: the fingers from open, where they
    # stand, to close.
    states = gripper_states(row)
    assert set(states) == {'open', 'close'} and states['open'][FINGER] > states['close'][FINGER], states
    status, (first, last) = planned(row.domain.id, states['close'])
    assert status == 1, status  # SUCCESS
    assert abs(first[FINGER] - states['open'][FINGER]) < 1e-3 and abs(last[FINGER] - states['close'][FINGER]) < 2e-4

    # The arm to docs/moveit.md's pose goal, pointing down ahead: the gripper then hangs clear of the goal marker,
    # which stays at the start posture.
    status, out = row.run(os.environ['NQ_POSE_GOAL'], timeout=240, check=False, env=QUIET)
    assert status == 0, out
    urdf = published_description(row)
    middles = visual_middles(urdf, 'base_link', GRIPPER_LINKS, joint_positions(row.domain.id))
    assert set(middles) == set(GRIPPER_LINKS), middles
    view = orbit_view(os.path.join(get_package_share_directory('nq_moveit_config'), 'rviz', 'nq_moveit.rviz'))
    found, _ = wait_for_arm(screen, view, list(middles.values()), timeout=120, share=1.0,
                            coloured=lit_like(material_of(urdf, 'gripper_base')))
    assert found == 1.0, f'{found:.0%} of {middles} drawn:\n{launched.output.text}'

    status, left = stopped_cleanly(launched)
    assert status == 0 and not left, f'status {status}, left {left}:\n{launched.output.text}'
    log = launched.output.text
    assert our_lines(log, 'ERROR') == [] and our_lines(log, 'WARN') == [], log
