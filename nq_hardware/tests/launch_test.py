"""The launch file, imported with stand-ins for the launch modules (the real ament index) and run on
the install of this build: it starts only programs of the packages it depends on, passes the hardware parameters through
to the description, makes the controllers' joints from the description it loads, and gives
controller_manager nothing Humble warns about."""
import subprocess
import sys
import types
import xml.etree.ElementTree as ElementTree
from importlib.machinery import SourceFileLoader
from pathlib import Path

import pytest
import yaml
from ament_index_python.packages import get_package_prefix

PACKAGE = Path(__file__).resolve().parents[1]

# Programs of ROS 2 Humble packages the launch may start, by package.
HUMBLE_PROGRAMS = {
    'robot_state_publisher': {'robot_state_publisher'},
    'controller_manager': {'ros2_control_node', 'spawner'},
}


class Recorded:
    """Any launch object: keeps what it was built with."""

    def __init__(self, *args, **kwargs):
        self.args = args
        self.kwargs = kwargs


def kind(name, **methods):
    return type(name, (Recorded,), methods)


@pytest.fixture(scope='module')
def launch():
    """The launch file with stand-ins for the launch modules; the real ament index finds this
    build's install (AMENT_PREFIX_PATH)."""
    names = {
        'launch': {'LaunchDescription': {}},
        'launch.actions': {'DeclareLaunchArgument': {}, 'OpaqueFunction': {}},
        'launch.substitutions': {'LaunchConfiguration': {'perform': lambda self, context: context[self.args[0]]}},
        'launch_ros.actions': {'Node': {}},
        'launch_ros.parameter_descriptions': {'ParameterValue': {}},
    }
    modules = {'launch_ros': types.ModuleType('launch_ros')}
    for module, classes in names.items():
        m = types.ModuleType(module)
        for c, methods in classes.items():
            setattr(m, c, kind(c, **methods))
        modules[module] = m
    with pytest.MonkeyPatch.context() as patch:
        for name, module in modules.items():
            patch.setitem(sys.modules, name, module)
        module = types.ModuleType('nq_control_launch')
        SourceFileLoader('nq_control_launch', str(PACKAGE / 'launch' / 'nq_control.launch.py')).exec_module(module)
        yield module


def declared(launch):
    return {a.args[0]: a.kwargs.get('default_value') for a in launch.generate_launch_description().args[0]
            if type(a).__name__ == 'DeclareLaunchArgument'}


def started(launch, **given):
    """The nodes the launch starts for these arguments (the others at their defaults)."""
    context = dict(declared(launch), **given)
    return launch.launch_setup(context)


def nodes_of(nodes, executable):
    return [n for n in nodes if n.kwargs['executable'] == executable]


def description_of(nodes):
    [publisher] = nodes_of(nodes, 'robot_state_publisher')
    value = publisher.kwargs['parameters'][0]['robot_description']
    assert value.kwargs['value_type'] is str
    return value.args[0]


def hardware_parameters(urdf):
    return [{p.get('name'): p.text for p in block.find('hardware').findall('param')}
            for block in ElementTree.fromstring(urdf).iter('ros2_control')]


def controllers_file(nodes):
    [manager] = nodes_of(nodes, 'ros2_control_node')
    [path] = manager.kwargs['parameters']
    return yaml.safe_load(Path(path).read_text())


def spawned(nodes):
    return [n.kwargs['arguments'][0] for n in nodes_of(nodes, 'spawner')]


def exec_depends():
    root = ElementTree.parse(PACKAGE / 'package.xml').getroot()
    return {e.text for e in root if e.tag in ('exec_depend', 'depend')}


def test_nodes_are_programs_of_packages_it_depends_on(launch):
    nodes = started(launch, arm_ip='10.0.0.2', model='nq41')
    assert {(n.kwargs['package'], n.kwargs['executable']) for n in nodes} == {
        ('robot_state_publisher', 'robot_state_publisher'),
        ('controller_manager', 'ros2_control_node'),
        ('controller_manager', 'spawner')}
    for n in nodes:
        assert n.kwargs['executable'] in HUMBLE_PROGRAMS[n.kwargs['package']]
        assert n.kwargs['package'] in exec_depends()
    assert {'nq_description', 'ament_index_python', 'python3-yaml'} <= exec_depends()


@pytest.mark.parametrize('given, expected', [
    ({}, {'tcp_port': '8080', 'udp_port': '8089', 'udp_cycle': '5', 'connect_timeout': '10'}),
    ({'tcp_port': '8081', 'udp_ip': '10.0.0.9', 'udp_port': '9001', 'udp_cycle': '20', 'connect_timeout': '30'},
     {'tcp_port': '8081', 'udp_ip': '10.0.0.9', 'udp_port': '9001', 'udp_cycle': '20', 'connect_timeout': '30'}),
], ids=['Defaults', 'Given'])
def test_hardware_parameters_pass_through(launch, given, expected):
    nodes = started(launch, arm_ip='10.0.0.2', model='nq41', **given)
    # No udp_ip by default: the plugin then has the controller push to this computer's address
    # on the connection.
    assert hardware_parameters(description_of(nodes)) == [dict(arm_ip='10.0.0.2', **expected)]


@pytest.mark.parametrize('model, prefix, joints', [
    ('nq41', '', [f'joint{k}' for k in range(1, 7)]),
    ('nq51', '', [f'joint{k}' for k in range(1, 8)]),
    ('nq41', 'left_', [f'left_joint{k}' for k in range(1, 7)]),
])
def test_controllers_have_the_joints_of_the_description(launch, model, prefix, joints):
    nodes = started(launch, arm_ip='10.0.0.2', model=model, prefix=prefix)
    config = controllers_file(nodes)
    trajectory = config['joint_trajectory_controller']['ros__parameters']
    assert trajectory['joints'] == joints
    assert trajectory['command_interfaces'] == ['position']
    assert set(trajectory['constraints']) == set(joints) | {'stopped_velocity_tolerance', 'goal_time'}
    assert spawned(nodes) == ['joint_state_broadcaster', 'joint_trajectory_controller']
    manager = config['controller_manager']['ros__parameters']
    assert manager['update_rate'] == 200
    for name in spawned(nodes):
        assert 'type' in manager[name]


def test_two_arms_get_a_trajectory_controller_each(launch, tmp_path):
    program = Path(get_package_prefix('nq_description')) / 'lib' / 'nq_description' / 'nq_urdf'
    cell = ElementTree.Element('robot', name='cell')
    for prefix, model, ip in (('left_', 'nq41', '10.0.0.2'), ('right_', 'nq51', '10.0.0.3')):
        text = subprocess.run([str(program), '--model', model, '--prefix', prefix, '--param', f'arm_ip={ip}',
                               '--param', f'udp_port={8089 if prefix == "left_" else 8090}'],
                              check=True, capture_output=True, text=True).stdout
        cell.extend(list(ElementTree.fromstring(text)))
    path = tmp_path / 'cell.urdf'
    path.write_text(ElementTree.tostring(cell, encoding='unicode'))
    nodes = started(launch, description=str(path))
    config = controllers_file(nodes)
    assert config['left_joint_trajectory_controller']['ros__parameters']['joints'] == [
        f'left_joint{k}' for k in range(1, 7)]
    assert config['right_joint_trajectory_controller']['ros__parameters']['joints'] == [
        f'right_joint{k}' for k in range(1, 8)]
    assert spawned(nodes) == ['joint_state_broadcaster', 'left_joint_trajectory_controller',
                              'right_joint_trajectory_controller']
    assert 'joint_trajectory_controller' not in config['controller_manager']['ros__parameters']


def test_nothing_humble_warns_about_at_start(launch):
    nodes = started(launch, arm_ip='10.0.0.2', model='nq41')
    [manager] = nodes_of(nodes, 'ros2_control_node')
    # The description reaches ros2_control_node from robot_state_publisher's topic, not as a
    # parameter.
    assert manager.kwargs['remappings'] == [('~/robot_description', '/robot_description')]
    config = controllers_file(nodes)
    assert 'robot_description' not in config['controller_manager']['ros__parameters']
    assert all(isinstance(p, str) for p in manager.kwargs['parameters'])
    trajectory = config['joint_trajectory_controller']['ros__parameters']
    assert trajectory['allow_nonzero_velocity_at_trajectory_end'] is False


def test_a_model_or_a_description_is_required(launch):
    with pytest.raises(RuntimeError, match='arm_ip'):
        started(launch, model='nq41')
