"""Writes the parameters nq_moveit.launch.py gives move_group as a ROS 2 parameters file, for this build
installed into a prefix of its own: python3 move_group_params.py <build dir> <out.yaml> [argument:=value ...]"""
import sys
import tempfile

import yaml

from launch_stubs import install_build, install_stubs, launched


def plain(value):
    """Recorded ParameterValues as the values launch_ros would hand over."""
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    if type(value).__name__ == 'ParameterValue':
        return plain(value.args[0])
    return value


def main(build_dir, out, *arguments):
    install_stubs(lambda modules, name, module: modules.__setitem__(name, module))
    with tempfile.TemporaryDirectory(prefix='nq_move_group_') as root:
        install_build(build_dir, root)
        given = dict(a.split(':=', 1) for a in arguments)
        actions = launched(root, **given)
    (move_group,) = [a for a in actions if type(a).__name__ == 'Node' and a.kwargs['executable'] == 'move_group']
    (parameters,) = move_group.kwargs['parameters']
    with open(out, 'w', encoding='utf-8') as f:
        yaml.safe_dump({'move_group': {'ros__parameters': plain(parameters)}}, f)


if __name__ == '__main__':
    main(*sys.argv[1:])
