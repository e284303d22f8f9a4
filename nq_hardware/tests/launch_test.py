"""The launch file, imported with stand-ins for the launch modules: it names only files the
package installs, programs of the packages it depends on, and the controllers its controllers
file declares."""
import os
import subprocess
import sys
import types
import xml.etree.ElementTree as ElementTree
from importlib.machinery import SourceFileLoader
from pathlib import Path

import pytest
import yaml

PACKAGE = Path(__file__).resolve().parents[1]

# Programs of ROS 2 Humble packages the launch may start, by package.
HUMBLE_PROGRAMS = {
    'robot_state_publisher': {'robot_state_publisher'},
    'controller_manager': {'ros2_control_node', 'spawner'},
}
# What the description package installs (lib/<package>/<program>).
DESCRIPTION_PROGRAM = ('nq_description', 'nq_urdf')


class Recorded:
    """Any launch object: keeps what it was built with."""

    def __init__(self, *args, **kwargs):
        self.args = args
        self.kwargs = kwargs


def kind(name):
    return type(name, (Recorded,), {})


def stub_modules():
    names = {
        'launch': ['LaunchDescription'],
        'launch.actions': ['DeclareLaunchArgument'],
        'launch.substitutions': ['Command', 'LaunchConfiguration', 'PathJoinSubstitution'],
        'launch_ros.actions': ['Node'],
        'launch_ros.parameter_descriptions': ['ParameterValue'],
        'launch_ros.substitutions': ['FindPackagePrefix', 'FindPackageShare'],
    }
    modules = {'launch_ros': types.ModuleType('launch_ros')}
    for module, classes in names.items():
        m = types.ModuleType(module)
        for c in classes:
            setattr(m, c, kind(c))
        modules[module] = m
    return modules


@pytest.fixture(scope='module')
def launched(monkeypatch_module):
    for name, module in stub_modules().items():
        monkeypatch_module.setitem(sys.modules, name, module)
    module = types.ModuleType('nq_control_launch')
    SourceFileLoader('nq_control_launch', str(PACKAGE / 'launch' / 'nq_control.launch.py')).exec_module(module)
    return module.generate_launch_description()


@pytest.fixture(scope='module')
def monkeypatch_module():
    with pytest.MonkeyPatch.context() as m:
        yield m


@pytest.fixture(scope='module')
def installed(tmp_path_factory):
    """This package's and the description package's part of an install of this build."""
    prefix = tmp_path_factory.mktemp('prefix')
    for component in ('nq_hardware', 'nq_description'):
        subprocess.run(['cmake', '--install', os.environ['NQ_BUILD_DIR'], '--component', component,
                        '--prefix', str(prefix)], check=True, stdout=subprocess.DEVNULL)
    return prefix


def objects(launched, name):
    found = []

    def walk(value):
        if type(value).__name__ == name and all(f is not value for f in found):
            found.append(value)
        if isinstance(value, Recorded):
            for v in list(value.args) + list(value.kwargs.values()):
                walk(v)
        elif isinstance(value, (list, tuple)):
            for v in value:
                walk(v)
        elif isinstance(value, dict):
            for v in value.values():
                walk(v)

    walk(launched)
    return found


def exec_depends():
    root = ElementTree.parse(PACKAGE / 'package.xml').getroot()
    return {e.text for e in root if e.tag in ('exec_depend', 'depend')}


def path_of(join):
    """A PathJoinSubstitution: (package, 'share' or 'prefix', relative path)."""
    head, *rest = join.args[0]
    where = 'share' if type(head).__name__ == 'FindPackageShare' else 'prefix'
    return head.args[0], where, '/'.join(rest)


def test_nodes_are_programs_of_packages_it_depends_on(launched):
    nodes = objects(launched, 'Node')
    assert {(n.kwargs['package'], n.kwargs['executable']) for n in nodes} == {
        ('robot_state_publisher', 'robot_state_publisher'),
        ('controller_manager', 'ros2_control_node'),
        ('controller_manager', 'spawner')}
    for n in nodes:
        assert n.kwargs['executable'] in HUMBLE_PROGRAMS[n.kwargs['package']]
        assert n.kwargs['package'] in exec_depends()


def test_files_of_this_package_are_installed(launched, installed):
    joins = [path_of(j) for j in objects(launched, 'PathJoinSubstitution')]
    own = [(p, rel) for p, where, rel in joins if p == 'nq_hardware']
    assert own, 'the launch names no file of its own package'
    for package, relative in own:
        assert (installed / 'share' / package / relative).is_file(), relative


def test_description_comes_from_the_description_program(launched, installed):
    joins = [path_of(j) for j in objects(launched, 'PathJoinSubstitution')]
    package, program = DESCRIPTION_PROGRAM
    assert (package, 'prefix', f'lib/{package}/{program}') in joins
    assert os.access(installed / 'lib' / package / program, os.X_OK)
    assert package in exec_depends()
    command = objects(launched, 'Command')
    assert len(command) == 1
    words = ''.join(p for p in command[0].args[0] if isinstance(p, str)).split()
    assert [w for w in words if w.startswith('--')] == ['--model', '--sensor', '--prefix', '--param', '--param']


def test_arguments(launched):
    declared = {a.args[0]: a.kwargs.get('default_value') for a in objects(launched, 'DeclareLaunchArgument')}
    assert declared['arm_ip'] is None and declared['model'] is None
    assert declared['sensor'] == 't' and declared['prefix'] == ''
    used = {c.args[0] for c in objects(launched, 'LaunchConfiguration')}
    assert used <= set(declared), used - set(declared)


def test_spawned_controllers_are_declared_in_the_controllers_file(launched, installed):
    config = yaml.safe_load((installed / 'share/nq_hardware/config/nq_controllers.yaml').read_text())
    manager = config['controller_manager']['ros__parameters']
    assert manager['update_rate'] == 200
    spawned = [n.kwargs['arguments'][0] for n in objects(launched, 'Node') if n.kwargs['executable'] == 'spawner']
    assert spawned == ['joint_state_broadcaster', 'joint_trajectory_controller']
    for name in spawned:
        assert 'type' in manager[name]
    trajectory = config['joint_trajectory_controller']['ros__parameters']
    joints = [f'joint{k}' for k in range(1, 7)]
    assert trajectory['joints'] == joints
    assert trajectory['command_interfaces'] == ['position']
    assert set(joints) <= set(trajectory['constraints'])
