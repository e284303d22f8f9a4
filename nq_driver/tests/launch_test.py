"""The launch file, imported with stand-ins for the launch modules (the launch system is not
installed where the tests run) and ROS 2's own package index: every file and program it names is
one the install tree holds."""

import ast
import os
import subprocess
import sys
import types
import xml.etree.ElementTree as ET

import pytest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

from ament_index_python.packages import get_package_prefix, get_package_share_directory  # noqa: E402


def share(package, *names):
    return os.path.join(get_package_share_directory(package), *names)


class Recorded:
    """Any launch action or substitution: keeps what it was made with."""

    def __init__(self, *args, **kwargs):
        self.args, self.kwargs = args, kwargs


class LaunchConfiguration(Recorded):
    values = {}

    def perform(self, context):
        return self.values[self.args[0]]


def stub_modules():
    def module(name, **members):
        m = types.ModuleType(name)
        m.__dict__.update(members)
        sys.modules[name] = m

    module('launch', LaunchDescription=Recorded)
    module('launch.actions', DeclareLaunchArgument=Recorded, OpaqueFunction=Recorded)
    module('launch.substitutions', Command=Recorded, LaunchConfiguration=LaunchConfiguration)
    module('launch_ros')
    module('launch_ros.actions', Node=Recorded)
    module('launch_ros.parameter_descriptions', ParameterValue=Recorded)


def nodes(**given):
    stub_modules()
    sys.modules.pop('nq_driver_launch', None)
    from importlib.machinery import SourceFileLoader
    launch = types.ModuleType('nq_driver_launch')
    SourceFileLoader('nq_driver_launch', os.path.join(SOURCE, 'launch', 'nq_driver.launch.py')).exec_module(launch)
    actions = launch.generate_launch_description().args[0]
    defaults = {a.args[0]: a.kwargs.get('default_value') for a in actions[:-1]}
    LaunchConfiguration.values = {**defaults, **given}
    return actions[-1].kwargs['function'](None)


def exec_depends():
    root = ET.parse(os.path.join(SOURCE, 'package.xml')).getroot()
    return {e.text for e in root.iter('exec_depend')} | {e.text for e in root.iter('depend')}


def test_every_module_the_launch_file_imports_is_a_dependency():
    with open(os.path.join(SOURCE, 'launch', 'nq_driver.launch.py'), encoding='utf-8') as f:
        tree = ast.parse(f.read())
    imported = {n.module.split('.')[0] for n in ast.walk(tree) if isinstance(n, ast.ImportFrom)}
    imported |= {a.name.split('.')[0] for n in ast.walk(tree) if isinstance(n, ast.Import) for a in n.names}
    assert imported - set(sys.stdlib_module_names) <= exec_depends()


@pytest.fixture(scope='module', autouse=True)
def installed():
    assert os.path.isfile(share('nq_driver', 'launch', 'nq_driver.launch.py'))


@pytest.mark.parametrize('rviz', ['true', 'false'])
def test_names_only_installed_files_and_programs(rviz):
    started = nodes(arm_ip='192.168.1.18', model='nq41', rviz=rviz)
    for node in started:
        package, program = node.kwargs['package'], node.kwargs['executable']
        if package == 'nq_driver':
            assert os.access(os.path.join(get_package_prefix(package), 'lib', package, program), os.X_OK)
        else:
            assert package in exec_depends(), package
    driver = started[0]
    params_file, overrides = driver.kwargs['parameters']
    assert os.path.isfile(params_file)
    assert overrides == {'arm_ip': '192.168.1.18', 'tf_prefix': '', 'expected_model': 'nq41_t'}
    description = started[1].kwargs['parameters'][0]['robot_description'].args[0]
    with open(share('nq_description', 'urdf', 'nq41_t.urdf'), encoding='utf-8') as f:
        assert description == f.read()
    rviz_nodes = [n for n in started if n.kwargs['package'] == 'rviz2']
    assert len(rviz_nodes) == (rviz == 'true')
    for n in rviz_nodes:
        assert os.path.isfile(n.kwargs['arguments'][1])
        assert n.kwargs['arguments'][2:] == ['-f', 'base_link']


def test_a_prefix_runs_the_installed_writer_with_it():
    started = nodes(arm_ip='10.0.0.2', model='nq51', sensor='pg', tf_prefix='left_')
    command = started[1].kwargs['parameters'][0]['robot_description'].args[0].args[0]
    words = ''.join(command).split()
    assert os.access(words[0], os.X_OK)
    text = subprocess.run(words, check=True, capture_output=True, text=True).stdout
    assert '<joint name="left_joint7"' in text
    assert started[0].kwargs['parameters'][1]['expected_model'] == 'nq51_pg'
    # RViz fixes the prefixed base_link, a frame the description has.
    rviz = [n for n in started if n.kwargs['package'] == 'rviz2'][0].kwargs['arguments']
    assert rviz[rviz.index('-f') + 1] == 'left_base_link'
    assert '<link name="left_base_link">' in text


def installed_parameter(name):
    path = share('nq_driver', 'config', 'nq_driver.yaml')
    with open(path, encoding='utf-8') as f:
        lines = [line.split('#')[0].split(':', 1) for line in f if line.strip().startswith(name + ':')]
    assert len(lines) == 1, lines
    return lines[0][1].strip()


def test_by_default_the_push_comes_to_the_address_of_the_connection():
    overrides = nodes(arm_ip='10.0.0.2', model='nq41')[0].kwargs['parameters'][1]
    assert not {'udp_ip', 'udp_port', 'udp_cycle'} & overrides.keys()
    # Empty: the driver names this computer's address on the connection, never a loopback.
    assert installed_parameter('udp_ip') == '""'


def test_the_push_settings_pass_through_to_the_driver():
    overrides = nodes(arm_ip='10.0.0.2', model='nq41', udp_ip='10.0.0.7', udp_port='9000',
                      udp_cycle='10')[0].kwargs['parameters'][1]
    assert {k: overrides[k] for k in ('udp_ip', 'udp_port', 'udp_cycle')} == {
        'udp_ip': '10.0.0.7', 'udp_port': 9000, 'udp_cycle': 10}


def test_a_push_port_that_is_no_integer_is_refused():
    with pytest.raises(RuntimeError, match='udp_port:=80a'):
        nodes(arm_ip='10.0.0.2', model='nq41', udp_port='80a')


def test_a_model_without_description_is_refused():
    with pytest.raises(RuntimeError, match='model:=nq99'):
        nodes(arm_ip='10.0.0.2', model='nq99')
