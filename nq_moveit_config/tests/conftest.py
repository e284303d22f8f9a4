"""This build installed into a prefix of the tests' own, first on the ament index (the other packages are found
where the environment's AMENT_PREFIX_PATH has them), and the installed nq_moveit run there."""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[1]
# The rows' arms: a six-joint one, a seven-joint one and a prefixed one.
ARMS = [('nq41', 't', ''), ('57', 't', ''), ('zev28', '4h', 'left_')]


def install_build(build_dir, root):
    """This build installed into root, put first on AMENT_PREFIX_PATH (the other packages stay where it has them)."""
    subprocess.run(['cmake', '--install', str(build_dir), '--prefix', str(root)], check=True,
                   stdout=subprocess.DEVNULL)
    others = os.environ.get('AMENT_PREFIX_PATH')
    os.environ['AMENT_PREFIX_PATH'] = f'{root}:{others}' if others else str(root)


@pytest.fixture(scope='session')
def prefix(tmp_path_factory):
    root = tmp_path_factory.mktemp('prefix')
    install_build(os.environ['NQ_BUILD_DIR'], root)
    return root


def run_nq_moveit(prefix, *args):
    return subprocess.run([str(prefix / 'lib/nq_moveit_config/nq_moveit'), *args], capture_output=True, text=True,
                          check=False)


def table_limits(name):
    """The library's tables for the pair, read through its C interface in an interpreter of their own
    (with the sanitizer's runtime first, as the library is built with it)."""
    env = dict(os.environ)
    if os.environ.get('NQ_SANITIZER_RUNTIME'):
        env.update(LD_PRELOAD=os.environ['NQ_SANITIZER_RUNTIME'], ASAN_OPTIONS='detect_leaks=0')
    done = subprocess.run([sys.executable, str(PACKAGE / 'tests/tables.py'), os.environ['NQ_LIBRARY'], name],
                          capture_output=True, text=True, env=env, check=True)
    return json.loads(done.stdout)
