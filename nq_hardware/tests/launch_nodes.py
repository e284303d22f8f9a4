"""Evaluates nq_control.launch.py as `ros2 launch` would, with stand-ins for the launch modules
only (the real ament_index_python finds the installed packages), and prints what it starts:

    launch_nodes.py <launch file> name:=value ... <folder for files>

Lines: '<executable>.parameters <file>', '<executable>.remappings <from>:=<to>', 'spawned <names>'.
robot_state_publisher's description is written to a parameters file in the folder."""
import sys
import types
from importlib.machinery import SourceFileLoader


class Recorded:
    def __init__(self, *args, **kwargs):
        self.args = args
        self.kwargs = kwargs


def stand_ins():
    names = {
        'launch': ['LaunchDescription'],
        'launch.actions': ['DeclareLaunchArgument', 'OpaqueFunction'],
        'launch.substitutions': ['LaunchConfiguration'],
        'launch_ros.actions': ['Node'],
        'launch_ros.parameter_descriptions': ['ParameterValue'],
    }
    sys.modules['launch_ros'] = types.ModuleType('launch_ros')
    for module, classes in names.items():
        m = types.ModuleType(module)
        for c in classes:
            setattr(m, c, type(c, (Recorded,), {}))
        sys.modules[module] = m
    sys.modules['launch.substitutions'].LaunchConfiguration.perform = lambda self, context: context[self.args[0]]


def main():
    launch_file, given, folder = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    stand_ins()
    module = types.ModuleType('nq_control_launch')
    SourceFileLoader('nq_control_launch', launch_file).exec_module(module)
    context = {a.args[0]: a.kwargs.get('default_value') for a in module.generate_launch_description().args[0]
               if type(a).__name__ == 'DeclareLaunchArgument'}
    context.update(dict(g.split(':=', 1) for g in given))
    spawned = []
    for node in module.launch_setup(context):
        executable = node.kwargs['executable']
        if executable == 'spawner':
            spawned.append(node.kwargs['arguments'][0])
            continue
        parameters = node.kwargs['parameters'][0]
        if isinstance(parameters, dict):
            urdf = parameters['robot_description'].args[0]
            parameters = f'{folder}/{executable}.yaml'
            with open(parameters, 'w', encoding='utf-8') as f:
                f.write(f'{executable}:\n  ros__parameters:\n    robot_description: |\n')
                f.write(''.join(f'      {line}\n' for line in urdf.splitlines()))
        print(f'{executable}.parameters {parameters}')
        for source, target in node.kwargs.get('remappings', []):
            print(f'{executable}.remappings {source}:={target}')
    print('spawned ' + ' '.join(spawned))


if __name__ == '__main__':
    main()
