"""The wheel as a user gets it: built from this build's library and relay, installed by
pip into a fresh virtual environment without the package index, and an example run
from there against the simulated controller, with neither PYTHONPATH, LD_LIBRARY_PATH
nor NQ_LIBRARY set."""

import os
import re
import shlex
import subprocess
import sys
import zipfile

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


def highest_glibc(wheel, folder):
    """The highest GLIBC_ version the libraries in the wheel need, as objdump reads them."""
    with zipfile.ZipFile(wheel) as z:
        z.extractall(folder)
    names = set()
    for library in (folder / "nq").glob("*.so*"):
        out = subprocess.run(["objdump", "-p", str(library)], capture_output=True, text=True, check=True).stdout
        names |= set(re.findall(r"\bGLIBC_([0-9.]+)", out))
    return max(tuple(int(n) for n in v.split(".")) for v in names)


def run(args, loads_nq=False, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, env=user_env(loads_nq), **kwargs)
    assert done.returncode == 0, "%s failed:\n%s%s" % (args[0], done.stdout, done.stderr)
    return done.stdout


def test_the_wheel_installs_into_a_fresh_venv_and_runs_an_example(tmp_path, sim):
    wheel = run(shlex.split(os.environ["NQ_MAKE_WHEEL"]) + ["--out", str(tmp_path / "dist")]).strip()
    tag = re.fullmatch(r"nq-[0-9.]+-py3-none-manylinux_2_([0-9]+)_x86_64\.whl", os.path.basename(wheel))
    assert tag, wheel
    minor = int(tag.group(1))
    assert minor >= highest_glibc(wheel, tmp_path / "unpacked")[1]
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", str(venv)])
    python = str(venv / "bin" / "python")
    # pip refuses the wheel for a system with an older glibc than it names, and takes it for one with that glibc.
    for glibc, takes in ((minor - 1, False), (minor, True)):
        pip = [python, "-m", "pip", "install", "--no-index", "--disable-pip-version-check", "-q",
               "--only-binary=:all:", "--platform", "manylinux_2_%d_x86_64" % glibc,
               "--target", str(tmp_path / ("t%d" % glibc)), wheel]  # fmt: skip
        done = subprocess.run(pip, capture_output=True, text=True, env=user_env(False))
        assert (done.returncode == 0) == takes, done.stdout + done.stderr
        assert takes or "is not a supported wheel on this platform" in done.stderr, done.stderr
    run([python, "-m", "pip", "install", "--no-index", "--disable-pip-version-check", "-q", wheel])

    # From a folder that holds no nq: only the environment can give it.
    where = run([python, "-c", PROBE], loads_nq=True, cwd=tmp_path).split()
    inside = str(venv) + "/"
    assert all(path.startswith(inside) for path in where), where

    example = os.path.join(SOURCE_DIR, "examples", "python", "move_arm.py")
    run([python, example, "127.0.0.1", str(sim.port)], loads_nq=True, cwd=tmp_path)
