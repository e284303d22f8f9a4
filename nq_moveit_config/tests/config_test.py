"""The files nq_moveit writes, for a six-joint, a seven-joint and a prefixed arm: the semantic description
names only the description's links and joints, the joint limits are the tables', every YAML parses and
names what is installed, and what cannot be honoured is refused."""
import os
import re
import struct
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pytest
import yaml
from ament_index_python.packages import get_package_share_directory

from conftest import ARMS, PACKAGE, run_nq_moveit, table_limits

SCHEMATIC = 'schematic_approximation_not_the_arm_shape'


def written(prefix, tmp_path, model, sensor, arm_prefix, *extra):
    out = tmp_path / 'config'
    done = run_nq_moveit(prefix, '--model', model, '--sensor', sensor, '--prefix', arm_prefix, '--out', str(out),
                         *extra)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ''
    return {p.name: p.read_text() for p in out.iterdir()}


def chain(urdf, base, tip):
    """The movable joints from base to tip, base first."""
    by_child = {j.find('child').get('link'): j for j in urdf.iter('joint')}
    joints, link = [], tip
    while link != base:
        j = by_child[link]
        if j.get('type') != 'fixed':
            joints.insert(0, j.get('name'))
        link = j.find('parent').get('link')
    return joints


@pytest.fixture(params=ARMS + [a + ('schematic',) for a in ARMS[:1]], ids=lambda a: '-'.join(x for x in a if x))
def arm(request, prefix, tmp_path):
    model, sensor, arm_prefix = request.param[:3]
    extra = ['--collision-radius', '0.05'] if len(request.param) > 3 else []
    return request.param[:3], written(prefix, tmp_path, model, sensor, arm_prefix, *extra)


def test_srdf_names_only_links_and_joints_of_its_urdf(arm):
    (model, sensor, arm_prefix), files = arm
    urdf, srdf = ElementTree.fromstring(files['robot.urdf']), ElementTree.fromstring(files['robot.srdf'])
    links = {l.get('name') for l in urdf.iter('link')}
    joints = {j.get('name'): j for j in urdf.iter('joint')}
    assert srdf.get('name') == urdf.get('name') == f'{model}_{sensor}'
    (group,) = srdf.findall('group')
    (link_chain,) = group.findall('chain')
    assert group.get('name') == 'arm'
    assert (link_chain.get('base_link'), link_chain.get('tip_link')) == (f'{arm_prefix}base_link', f'{arm_prefix}tool0')
    moving = chain(urdf, link_chain.get('base_link'), link_chain.get('tip_link'))
    states = {s.get('name'): s for s in srdf.findall('group_state')}
    assert set(states) == {'home', 'ready'}
    for state in states.values():
        assert state.get('group') == 'arm'
        assert [j.get('name') for j in state.findall('joint')] == moving
        for j in state.findall('joint'):
            limit = joints[j.get('name')].find('limit')
            assert float(limit.get('lower')) <= float(j.get('value')) <= float(limit.get('upper'))
    assert states['home'] != states['ready']
    pairs = srdf.findall('disable_collisions')
    for pair in pairs:
        assert {pair.get('link1'), pair.get('link2')} <= links
    adjacent = {frozenset((j.find('parent').get('link'), j.find('child').get('link'))) for j in joints.values()}
    assert adjacent <= {frozenset((p.get('link1'), p.get('link2'))) for p in pairs if p.get('reason') == 'Adjacent'}


def test_joint_limits_are_the_tables(arm):
    (model, sensor, arm_prefix), files = arm
    limits = yaml.safe_load(files['joint_limits.yaml'])['joint_limits']
    tables = table_limits(f'{model}_{sensor}')
    urdf = ElementTree.fromstring(files['robot.urdf'])
    revolute = {j.get('name'): j for j in urdf.iter('joint') if j.get('type') == 'revolute'}
    assert list(limits) == [f'{arm_prefix}joint{k}' for k in range(1, len(tables['velocity']) + 1)]
    assert set(limits) == set(revolute)

    def as_float(v):  # the tables hold floats: equal at their precision
        return struct.unpack('f', struct.pack('f', v))[0]

    for k, (name, joint) in enumerate(limits.items()):
        assert joint['has_velocity_limits'] is True and joint['has_acceleration_limits'] is True
        # move_group declares them as doubles: an integer would be refused at its start.
        assert type(joint['max_velocity']) is float and type(joint['max_acceleration']) is float
        assert as_float(joint['max_velocity']) == tables['velocity'][k] > 0
        assert as_float(joint['max_acceleration']) == tables['acceleration'][k] > 0
        assert as_float(float(revolute[name].find('limit').get('velocity'))) == tables['velocity'][k]


def test_every_yaml_parses_and_names_what_is_installed(arm, prefix):
    (model, sensor, arm_prefix), files = arm
    urdf = ElementTree.fromstring(files['robot.urdf'])
    moving = chain(urdf, f'{arm_prefix}base_link', f'{arm_prefix}tool0')
    documents = {n: yaml.safe_load(t) for n, t in files.items() if n.endswith('.yaml')}
    assert set(documents) == {'kinematics.yaml', 'joint_limits.yaml', 'ompl_planning.yaml', 'moveit_controllers.yaml',
                              'servo.yaml', 'servo_controller.yaml'}

    solver = documents['kinematics.yaml']['arm']
    assert solver['kinematics_solver'] == 'nq_kinematics/NqKinematicsPlugin'
    # Strings, also for a model named by digits: the plugin reads them as strings.
    assert (solver['nq_model'], solver['nq_sensor']) == (model, sensor)
    plugin_file = PACKAGE.parent / 'nq_kinematics' / 'nq_kinematics.xml'
    if plugin_file.exists():
        assert 'nq_kinematics/NqKinematicsPlugin' in plugin_file.read_text()

    ompl = documents['ompl_planning.yaml']
    assert set(ompl['arm']['planner_configs']) <= set(ompl['planner_configs'])
    assert ompl['arm']['default_planner_config'] in ompl['planner_configs']
    assert re.fullmatch(r'joints\((.+),(.+)\)', ompl['arm']['projection_evaluator']).groups() == tuple(moving[:2])

    controllers = documents['moveit_controllers.yaml']
    manager = controllers['moveit_simple_controller_manager']
    (name,) = manager['controller_names']
    assert name == 'joint_trajectory_controller'
    assert manager[name]['joints'] == moving
    assert manager[name]['type'] == 'FollowJointTrajectory'
    controllers_file = Path(get_package_share_directory('nq_hardware')) / 'config/nq_controllers.yaml'
    installed = yaml.safe_load(controllers_file.read_text())
    assert 'joint_trajectory_controller' in installed['controller_manager']['ros__parameters']


def test_driver_controller_is_the_drivers_own_action(prefix, tmp_path):
    files = written(prefix, tmp_path, 'nq41', 't', 'right_', '--via', 'driver')
    manager = yaml.safe_load(files['moveit_controllers.yaml'])['moveit_simple_controller_manager']
    (name,) = manager['controller_names']
    # MoveIt calls /<controller>/<action_ns>; the driver serves the name its source gives.
    action = f"/{name}/{manager[name]['action_ns']}"
    source = (PACKAGE.parent / 'nq_driver/src/nq_driver/nq_arm_entities.cpp').read_text()
    assert re.search(r'create_server<FollowJointTrajectory>\(\s*this, "' + re.escape(action) + '"', source)
    assert manager[name]['joints'] == [f'right_joint{k}' for k in range(1, 7)]


def test_schematic_cylinders_are_named_as_an_approximation(prefix, tmp_path):
    files = written(prefix, tmp_path, 'nq41', 't', '', '--collision-radius', '0.07')
    urdf = ElementTree.fromstring(files['robot.urdf'])
    plain = ElementTree.fromstring(written(prefix, tmp_path / 'plain', 'nq41', 't', '')['robot.urdf'])
    assert not list(plain.iter('collision'))
    for link in urdf.iter('link'):
        segments = [j for j in urdf.iter('joint') if j.find('parent').get('link') == link.get('name')
                    and sum(float(v) ** 2 for v in j.find('origin').get('xyz').split()) > 1e-18]
        shapes = link.findall('collision')
        assert len(shapes) == len(segments), link.get('name')
        for shape in shapes:
            assert shape.get('name') == SCHEMATIC
            assert float(shape.find('geometry/cylinder').get('radius')) == 0.07
    assert 'an approximation, not the arm\'s shape' in files['robot.urdf']


def joint_named(urdf, name):
    (joint,) = [j for j in urdf.iter('joint') if j.get('name') == name]
    return joint


@pytest.mark.parametrize('arm_prefix, travel', [('', None), ('left_', '0.025')])
def test_gripper_is_a_group_an_end_effector_and_two_states_within_its_joint(prefix, tmp_path, arm_prefix, travel):
    extra = ['--gripper'] + (['--gripper-travel', travel] if travel else [])
    files = written(prefix, tmp_path, '57', 't', arm_prefix, '--collision-radius', '0.05', *extra)
    urdf, srdf = ElementTree.fromstring(files['robot.urdf']), ElementTree.fromstring(files['robot.srdf'])
    p = arm_prefix
    base, left, right = f'{p}gripper_base', f'{p}gripper_left_finger', f'{p}gripper_right_finger'
    finger, mimic = f'{p}gripper_finger_joint', f'{p}gripper_right_finger_joint'
    # The description is nq_urdf's: the arm's text, then the gripper's.
    plain = written(prefix, tmp_path / 'plain', '57', 't', arm_prefix, '--collision-radius', '0.05')['robot.urdf']
    assert files['robot.urdf'].startswith(plain[:plain.rfind('</robot>')])
    limit = joint_named(urdf, finger).find('limit')
    assert limit.get('upper') == (travel or '0.04') and float(limit.get('lower')) == 0
    assert joint_named(urdf, mimic).find('mimic').get('joint') == finger

    groups = {g.get('name'): g for g in srdf.findall('group')}
    assert set(groups) == {'arm', 'gripper'}
    assert [(e.tag, e.get('name')) for e in groups['gripper']] == [('link', base), ('joint', finger), ('joint', mimic)]
    (effector,) = srdf.findall('end_effector')
    assert effector.attrib == {'name': 'gripper', 'parent_link': f'{p}tool0', 'group': 'gripper',
                               'parent_group': 'arm'}
    states = {s.get('name'): s for s in srdf.findall('group_state') if s.get('group') == 'gripper'}
    assert set(states) == {'open', 'close'}
    assert [(j.get('name'), float(j.get('value'))) for j in states['open']] == [(finger, float(limit.get('upper')))]
    assert [(j.get('name'), float(j.get('value'))) for j in states['close']] == [(finger, 0.0)]

    # Never checked: the gripper's links against the flange and the arm links that reach it (57: link7 holds the
    # flange at its origin, link6's segment ends there), and the fingers against each other (they meet when closed).
    pairs = {frozenset((d.get('link1'), d.get('link2'))) for d in srdf.findall('disable_collisions')}
    for link in (base, left, right):
        for arm_link in (f'{p}flange', f'{p}link7', f'{p}link6'):
            assert frozenset((arm_link, link)) in pairs, (arm_link, link)
        assert frozenset((f'{p}link5', link)) not in pairs
    assert frozenset((left, right)) in pairs
    # The gripper's boxes are its own: no schematic cylinder on its links.
    for link in urdf.iter('link'):
        if link.get('name') in (base, left, right):
            assert [c.get('name') for c in link.findall('collision')] == [None]
            assert link.find('collision/geometry/box') is not None

    # Both fingers' variables bounded alike: a time parametrisation reads the mimicking one's too.
    limits = yaml.safe_load(files['joint_limits.yaml'])['joint_limits']
    assert list(limits)[-2:] == [finger, mimic] and limits[mimic] == limits[finger]
    assert limits[finger]['max_velocity'] == float(limit.get('velocity'))
    assert type(limits[finger]['max_acceleration']) is float and limits[finger]['max_acceleration'] > 0
    ompl = yaml.safe_load(files['ompl_planning.yaml'])
    assert ompl['gripper']['default_planner_config'] in ompl['planner_configs']


# The gripper's controller as each MoveIt's simple controller manager reads it: Humble's knows GripperCommand
# (gripper_action_controller), Jazzy's ParallelGripperCommand (parallel_gripper_action_controller). Named as
# nq_control.launch.py names it for one arm, as the trajectory controller: without the prefix.
@pytest.mark.parametrize('distro, kind', [('humble', 'GripperCommand'), ('jazzy', 'ParallelGripperCommand')])
def test_gripper_controller_is_the_distributions_gripper_action(prefix, tmp_path, distro, kind):
    files = written(prefix, tmp_path, 'nq41', 't', 'r_', '--gripper', '--ros-distro', distro)
    manager = yaml.safe_load(files['moveit_controllers.yaml'])['moveit_simple_controller_manager']
    assert manager['controller_names'] == ['joint_trajectory_controller', 'gripper_controller']
    assert manager['gripper_controller'] == {'type': kind, 'action_ns': 'gripper_cmd', 'default': True,
                                             'joints': ['r_gripper_finger_joint']}
    launch = (PACKAGE.parent / 'nq_hardware/launch/nq_control.launch.py').read_text()
    assert re.search(r"^GRIPPER = 'gripper_controller'$", launch, re.M)


def test_gripper_through_the_driver_has_no_controller(prefix, tmp_path):
    files = written(prefix, tmp_path, 'nq41', 't', '', '--gripper', '--via', 'driver')
    manager = yaml.safe_load(files['moveit_controllers.yaml'])['moveit_simple_controller_manager']
    assert manager['controller_names'] == ['robot']
    assert 'no gripper action' in files['moveit_controllers.yaml']
    assert 'gripper' in {g.get('name') for g in ElementTree.fromstring(files['robot.srdf']).findall('group')}


def installed_plugin_classes():
    """Every class named by a pluginlib description file of the sourced ROS 2."""
    names = set()
    for root in os.environ.get('AMENT_PREFIX_PATH', '').split(os.pathsep):
        for path in Path(root, 'share').glob('*/*.xml'):
            names |= set(re.findall(r'<class\s[^>]*name="([^"]+)"', path.read_text(errors='replace')))
    return names


# The component's reach check: a set-point at most 1.5 x the joint's speed limit x this from the one before.
STREAM_CYCLE_S = 0.005


def servo_parameter_names(distro):
    """The parameters the installed Servo of the distribution declares (Jazzy's list them in a file), or None."""
    if os.environ.get('ROS_DISTRO') != distro or distro != 'jazzy':
        return None
    declared = yaml.safe_load((Path(get_package_share_directory('moveit_servo')) / 'config/servo_parameters.yaml')
                              .read_text())['servo']

    def names(tree, at=''):
        for key, value in tree.items():
            if isinstance(value, dict) and 'type' not in value:
                yield from names(value, f'{at}{key}.')
            else:
                yield at + key
    return set(names(declared))


def flat(tree, at=''):
    return {k: v for key, value in tree.items()
            for k, v in (flat(value, f'{at}{key}.').items() if isinstance(value, dict) else [(at + key, value)])}


@pytest.mark.parametrize('distro', ['humble', 'jazzy'])
@pytest.mark.parametrize('model, sensor, arm_prefix', ARMS)
def test_servo_streams_the_chain_within_the_arms_reach_from_its_frames(prefix, tmp_path, model, sensor, arm_prefix,
                                                                       distro):
    files = written(prefix, tmp_path, model, sensor, arm_prefix, '--ros-distro', distro)
    urdf = ElementTree.fromstring(files['robot.urdf'])
    moving = chain(urdf, f'{arm_prefix}base_link', f'{arm_prefix}tool0')
    controller = yaml.safe_load(files['servo_controller.yaml'])['servo_controller']['ros__parameters']
    assert controller == {'type': 'position_controllers/JointGroupPositionController', 'joints': moving}
    document = yaml.safe_load(files['servo.yaml'])
    servo = document['moveit_servo']
    assert servo['move_group_name'] == 'arm' and servo['command_out_topic'] == '/servo_controller/commands'
    assert servo['command_out_type'] == 'std_msgs/Float64MultiArray' and servo['publish_joint_positions'] is True
    assert servo['check_collisions'] is True
    assert 0 < servo['lower_singularity_threshold'] < servo['hard_stop_singularity_threshold']
    assert 0.1 <= servo['incoming_command_timeout'] <= 0.2
    if distro == 'humble':
        assert (servo['planning_frame'], servo['robot_link_command_frame'], servo['ee_frame_name']) == (
            f'{arm_prefix}base_link', f'{arm_prefix}base_link', f'{arm_prefix}tool0')
    # One of Servo's steps at its speed limits, taken in one stream cycle, is within the arm's reach.
    tables = table_limits(f'{model}_{sensor}')
    limits = document['robot_description_planning']['joint_limits']
    assert list(limits) == [f'{arm_prefix}joint{k}' for k in range(1, len(tables['velocity']) + 1)]
    for k, joint in enumerate(limits.values()):
        assert type(joint['max_velocity']) is float and joint['has_velocity_limits'] is True
        assert 0 < joint['max_velocity'] * servo['publish_period'] <= 1.5 * tables['velocity'][k] * STREAM_CYCLE_S
    declared = servo_parameter_names(distro)
    if declared is not None:
        assert set(flat(servo)) <= declared, set(flat(servo)) - declared


# What each MoveIt line's pipeline reads: the planner plugins and adapters, and in which form.
PIPELINE_KEYS = {'humble': {'planning_plugin': str, 'request_adapters': str},
                 'jazzy': {'planning_plugins': list, 'request_adapters': list, 'response_adapters': list}}


@pytest.mark.parametrize('distro', PIPELINE_KEYS)
def test_pipeline_has_the_form_its_moveit_reads_and_names_only_installed_plugins(prefix, tmp_path, distro):
    ompl = yaml.safe_load(written(prefix, tmp_path, 'nq41', 't', '', '--ros-distro', distro)['ompl_planning.yaml'])
    keys = PIPELINE_KEYS[distro]
    other = {k for d in PIPELINE_KEYS.values() for k in d} - set(keys)
    assert {k: type(ompl.get(k)) for k in keys} == keys and not other & set(ompl), ompl
    named = [n for k in keys for n in (ompl[k].split() if isinstance(ompl[k], str) else ompl[k])]
    assert 'ompl_interface/OMPLPlanner' in named
    # The sourced distribution's MoveIt has every one of them, and is what nq_moveit writes for by default.
    if os.environ.get('ROS_DISTRO') == distro:
        assert set(named) <= installed_plugin_classes(), set(named) - installed_plugin_classes()
        assert yaml.safe_load(written(prefix, tmp_path / 'default', 'nq41', 't', '')['ompl_planning.yaml']) == ompl


@pytest.mark.parametrize('args, says', [
    (['--model', '57', '--via', 'driver'], '--via driver'),
    (['--model', 'nq41', '--via', 'both'], '--via'),
    (['--model', 'nq99'], 'nq99'),
    (['--model', 'nq41', '--sensor', 'xx'], 'xx'),
    (['--model', 'nq41', '--prefix', 'left arm'], 'prefix'),
    (['--model', 'nq41', '--collision-radius', '0'], '--collision-radius'),
    (['--model', 'nq41', '--collision-radius', 'nan'], '--collision-radius'),
    (['--model', 'nq41', '--collision-radius', '0.05m'], '--collision-radius'),
    (['--model', 'nq41', '--model', 'nq51'], '--model'),
    (['--model', 'nq41', '--colour', 'red'], '--colour'),
    (['--model', 'nq41', '--ros-distro', 'iron'], "--ros-distro is humble or jazzy, not 'iron'"),
    (['--model', 'nq41', '--gripper', '--gripper'], '--gripper given twice'),
    (['--model', 'nq41', '--gripper-travel', '0.05'], '--gripper-travel needs --gripper'),
    (['--model', 'nq41', '--gripper', '--gripper-travel', '0'], "--gripper-travel is one finger's travel"),
    (['--model', 'nq41', '--gripper', '--gripper-travel', '0.21'], "at most 0.2, not '0.21'"),
    (['--model', 'nq41', '--gripper', '--gripper-travel', 'inf'], '--gripper-travel'),
    # The library has no inverse kinematics for it: MoveIt could plan nothing.
    (['--model', 'generic_7'], '--model generic_7: the arm library has no inverse kinematics'),
])
def test_refusals_write_nothing_and_say_why_in_one_line(prefix, tmp_path, args, says):
    out = tmp_path / 'refused'
    done = run_nq_moveit(prefix, *args, '--out', str(out))
    assert done.returncode == 1
    assert done.stderr.count('\n') == 1 and says in done.stderr, done.stderr
    assert not out.exists()


def test_help_says_how_to_call_it_and_succeeds(prefix, tmp_path):
    done = run_nq_moveit(prefix, '--help')
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith('usage: nq_moveit --model') and done.stderr == ''
