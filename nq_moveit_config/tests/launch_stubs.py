"""nq_moveit.launch.py evaluated without launch and launch_ros (Humble here has neither): stand-ins that record
what each action is made with, and this build installed into a prefix first on the ament index."""
import os
import subprocess
import sys
import types
from importlib.machinery import SourceFileLoader


class Recorded:
    """Any launch action or substitution: keeps what it was made with."""

    def __init__(self, *args, **kwargs):
        self.args, self.kwargs = args, kwargs


def kind(name):
    return type(name, (Recorded,), {})


class LaunchConfiguration(Recorded):
    values = {}

    def perform(self, context):
        return self.values[self.args[0]]


# Every name the three launch files import, by module.
STUBS = {
    'launch': ['LaunchDescription'],
    'launch.actions': ['DeclareLaunchArgument', 'IncludeLaunchDescription', 'LogInfo', 'OpaqueFunction'],
    'launch.launch_description_sources': ['PythonLaunchDescriptionSource'],
    'launch.substitutions': ['Command', 'PathJoinSubstitution'],
    'launch_ros': [],
    'launch_ros.actions': ['Node'],
    'launch_ros.parameter_descriptions': ['ParameterValue'],
    'launch_ros.substitutions': ['FindPackagePrefix', 'FindPackageShare'],
}


def install_stubs(setitem):
    """setitem(sys.modules, name, module) for each stand-in module (pytest's monkeypatch.setitem, or a plain one)."""
    for module, names in STUBS.items():
        m = types.ModuleType(module)
        for n in names:
            setattr(m, n, kind(n))
        setitem(sys.modules, module, m)
    sys.modules['launch.substitutions'].LaunchConfiguration = LaunchConfiguration


def install_build(build_dir, root):
    """This build installed into root, put first on AMENT_PREFIX_PATH (the other packages stay where it has them)."""
    subprocess.run(['cmake', '--install', str(build_dir), '--prefix', str(root)], check=True,
                   stdout=subprocess.DEVNULL)
    others = os.environ.get('AMENT_PREFIX_PATH')
    os.environ['AMENT_PREFIX_PATH'] = f'{root}:{others}' if others else str(root)


def launched(root, **given):
    """The actions nq_moveit.launch.py starts for the arguments given (the rest at their defaults)."""
    path = os.path.join(str(root), 'share/nq_moveit_config/launch/nq_moveit.launch.py')
    module = types.ModuleType('nq_moveit_launch')
    SourceFileLoader('nq_moveit_launch', path).exec_module(module)
    actions = module.generate_launch_description().args[0]
    defaults = {a.args[0]: a.kwargs.get('default_value') for a in actions[:-1]}
    LaunchConfiguration.values = {**defaults, **given}
    return actions[-1].kwargs['function'](None)
