"""The launch file, imported with stand-ins for the launch modules (Humble here has no launch and launch_ros)
and the real ament index, this build's install first: it names only installed files and programs of the
packages it depends on, gives move_group what it reads, and refuses what it cannot honour."""
import os
import types
import xml.etree.ElementTree as ElementTree
from importlib.machinery import SourceFileLoader

import pytest
from ament_index_python.packages import get_package_share_directory

from conftest import ARMS, PACKAGE
from launch_stubs import install_stubs, launched


@pytest.fixture(autouse=True)
def stubs(prefix, monkeypatch):
    install_stubs(monkeypatch.setitem)


def declared(path):
    """A launch file's arguments: name -> default (None: required)."""
    module = types.ModuleType('launched')
    SourceFileLoader('launched', str(path)).exec_module(module)
    actions = module.generate_launch_description().args[0]
    return {a.args[0]: a.kwargs.get('default_value') for a in actions if type(a).__name__ == 'DeclareLaunchArgument'}


def exec_depends():
    root = ElementTree.parse(PACKAGE / 'package.xml').getroot()
    return {e.text for e in root if e.tag in ('exec_depend', 'depend')}


def flat(value, name=''):
    if isinstance(value, dict):
        return {k: v for key, sub in value.items() for k, v in flat(sub, f'{name}.{key}' if name else key).items()}
    return {name: value}


# What move_group reads of each kind, as MoveIt 2 Humble names it.
MOVE_GROUP_READS = [
    'robot_description', 'robot_description_semantic', 'robot_description_kinematics.arm.kinematics_solver',
    'robot_description_kinematics.arm.nq_model', 'robot_description_kinematics.arm.nq_sensor',
    'robot_description_planning.joint_limits', 'planning_pipelines', 'default_planning_pipeline',
    'ompl.planning_plugin', 'ompl.request_adapters', 'ompl.arm.planner_configs', 'moveit_controller_manager',
    'moveit_simple_controller_manager.controller_names', 'allow_trajectory_execution',
]


# nq_driver plays six joints: the seven-joint arm is refused via:=driver (below).
@pytest.mark.parametrize('model, sensor, arm_prefix, via',
                         [a + (v,) for a in ARMS for v in ('control', 'driver') if (a[0], v) != ('57', 'driver')])
@pytest.mark.parametrize('rviz', ['true', 'false'])
def test_names_only_installed_files_and_programs(prefix, model, sensor, arm_prefix, via, rviz):
    actions = launched(prefix, arm_ip='10.0.0.2', model=model, sensor=sensor, prefix=arm_prefix, via=via, rviz=rviz)
    nodes = [a for a in actions if type(a).__name__ == 'Node']
    started = {(n.kwargs['package'], n.kwargs['executable']) for n in nodes}
    assert started == {('moveit_ros_move_group', 'move_group')} | ({('rviz2', 'rviz2')} if rviz == 'true' else set())
    for package, _ in started:
        assert package in exec_depends(), package

    (include,) = [a for a in actions if type(a).__name__ == 'IncludeLaunchDescription']
    path = include.args[0].args[0]
    package = 'nq_hardware' if via == 'control' else 'nq_driver'
    assert package in exec_depends()
    assert path.startswith(os.path.join(get_package_share_directory(package), 'launch')) and os.path.isfile(path)
    given = dict(include.kwargs['launch_arguments'])
    arguments = declared(path)
    assert set(given) <= set(arguments)
    assert {a for a, default in arguments.items() if default is None} <= set(given)
    assert given['arm_ip'] == '10.0.0.2' and given['model'] == model
    assert given['prefix' if via == 'control' else 'tf_prefix'] == arm_prefix

    (move_group,) = [n for n in nodes if n.kwargs['executable'] == 'move_group']
    (parameters,) = move_group.kwargs['parameters']
    names = flat(parameters)
    for read in MOVE_GROUP_READS:
        assert any(n == read or n.startswith(read + '.') for n in names), read
    # Text stays text: launch_ros would read a bare "57" as an integer.
    for name in ('robot_description_kinematics.arm.nq_model', 'ompl.planning_plugin',
                 'moveit_controller_manager'):
        assert type(names[name]).__name__ == 'ParameterValue' and names[name].kwargs == {'value_type': str}, name
    assert (names['robot_description_kinematics.arm.nq_model'].args[0],
            names['robot_description_kinematics.arm.nq_sensor'].args[0]) == (model, sensor)
    description = parameters['robot_description'].args[0]
    assert f'<joint name="{arm_prefix}joint1"' in description
    assert parameters['robot_description_semantic'].args[0].count('<group name="arm">') == 1
    for rviz_node in (n for n in nodes if n.kwargs['package'] == 'rviz2'):
        view = rviz_node.kwargs['arguments'][1]
        assert os.path.isfile(view) and view.startswith(str(prefix / 'share/nq_moveit_config'))
        assert rviz_node.kwargs['arguments'][2:] == ['-f', f'{arm_prefix}base_link']
        assert 'moveit_rviz_plugin/MotionPlanning' in open(view, encoding='utf-8').read()
        assert 'moveit_ros_visualization' in exec_depends()

    (log,) = [a for a in actions if type(a).__name__ == 'LogInfo']
    assert 'has no collision shapes' in log.kwargs['msg'] and 'neither self-collision nor obstacles' in log.kwargs['msg']


def test_schematic_collision_is_logged_and_given_to_move_group(prefix):
    actions = launched(prefix, arm_ip='10.0.0.2', model='nq41', collision='schematic', collision_radius='0.08')
    (log,) = [a for a in actions if type(a).__name__ == 'LogInfo']
    assert 'schematic cylinders of radius 0.08 m' in log.kwargs['msg'] and "not the arm's shape" in log.kwargs['msg']
    (move_group,) = [a for a in actions if type(a).__name__ == 'Node']
    description = move_group.kwargs['parameters'][0]['robot_description'].args[0]
    assert '<cylinder radius="0.08"' in description and 'schematic_approximation_not_the_arm_shape' in description


@pytest.mark.parametrize('given, says', [
    ({'via': 'both'}, 'via:=both'),
    ({'rviz': 'yes'}, 'rviz:=yes'),
    ({'collision': 'mesh'}, 'collision:=mesh'),
    ({'model': '57', 'via': 'driver'}, '--via driver'),
    ({'model': 'nq99'}, 'nq99'),
    ({'collision': 'schematic', 'collision_radius': '-1'}, '--collision-radius'),
])
def test_what_cannot_be_honoured_is_refused(prefix, given, says):
    with pytest.raises(RuntimeError, match=says):
        launched(prefix, **{'arm_ip': '10.0.0.2', 'model': 'nq41', **given})
