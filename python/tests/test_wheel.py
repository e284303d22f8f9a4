"""The wheel as a user gets it: built from this build's library and relay, installed by
pip into a fresh virtual environment without the package index, and an example run
from there against the simulated controller, with neither PYTHONPATH, LD_LIBRARY_PATH
nor NQ_LIBRARY set."""

import os
import shlex
import subprocess
import sys

SOURCE_DIR = os.environ["NQ_SOURCE_DIR"]

# Where nq and its libraries came from.
PROBE = """
import nq, nq.c, nq.push
nq.push._load_relay()
print(nq.__file__)
for name in ("libNQ_Service", "libnq_push_relay", "libcjson"):
    print(next(line.split()[-1] for line in open("/proc/self/maps") if name in line))
"""


def user_env(loads_nq):
    # The sanitizer runtime the test's interpreter preloads stays where nq is loaded:
    # the wheel carries this build's library. Making the venv and pip need none.
    unset = ["PYTHONPATH", "LD_LIBRARY_PATH", "NQ_LIBRARY", "NQ_PUSH_RELAY", "PYTHONHOME"]
    if not loads_nq:
        unset += ["LD_PRELOAD", "PYTHONMALLOC"]
    return {k: v for k, v in os.environ.items() if k not in unset}


def run(args, loads_nq=False, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, env=user_env(loads_nq), **kwargs)
    assert done.returncode == 0, "%s failed:\n%s%s" % (args[0], done.stdout, done.stderr)
    return done.stdout


def test_the_wheel_installs_into_a_fresh_venv_and_runs_an_example(tmp_path, sim):
    wheel = run(shlex.split(os.environ["NQ_MAKE_WHEEL"]) + ["--out", str(tmp_path / "dist")]).strip()
    assert os.path.basename(wheel).startswith("nq-") and wheel.endswith("-py3-none-linux_x86_64.whl")
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", str(venv)])
    python = str(venv / "bin" / "python")
    run([python, "-m", "pip", "install", "--no-index", "--disable-pip-version-check", "-q", wheel])

    # From a folder that holds no nq: only the environment can give it.
    where = run([python, "-c", PROBE], loads_nq=True, cwd=tmp_path).split()
    inside = str(venv) + "/"
    assert all(path.startswith(inside) for path in where), where

    example = os.path.join(SOURCE_DIR, "examples", "python", "move_arm.py")
    run([python, example, "127.0.0.1", str(sim.port)], loads_nq=True, cwd=tmp_path)
