"""nq as a user gets it: from a prefix that cmake --install wrote, and from a colcon
workspace, in a fresh interpreter with neither LD_LIBRARY_PATH nor the build tree."""

import os
import shutil
import subprocess
import sys

BUILD_DIR = os.environ["NQ_BUILD_DIR"]
SOURCE_DIR = os.environ["NQ_SOURCE_DIR"]

# Prints the package's file and the library the process mapped.
PROBE = """
import nq, nq.c
print(nq.__file__)
print(next(line.split()[-1] for line in open("/proc/self/maps") if "libNQ_Service" in line))
"""


def tool_env(**extra):
    # cmake is not built with the sanitizers: no runtime preloaded into it.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    env.update(extra)
    return env


def import_nq(python_path, cwd):
    env = {k: v for k, v in os.environ.items() if k not in ("NQ_LIBRARY", "LD_LIBRARY_PATH", "NQ_PUSH_RELAY")}
    env["PYTHONPATH"] = python_path
    run = subprocess.run([sys.executable, "-c", PROBE], env=env, cwd=cwd, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return run.stdout.split()


def test_an_installed_prefix_imports_nq_with_the_library_beside_it(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)], check=True, env=tool_env(),
                   stdout=subprocess.DEVNULL)
    # Moved after the install: the package finds the library relative to itself.
    moved = tmp_path / "moved"
    prefix.rename(moved)
    package, library = import_nq(str(moved / "lib/python3/dist-packages"), tmp_path)
    assert package == str(moved / "lib/python3/dist-packages/nq/__init__.py")
    assert library.startswith(str(moved) + "/"), library


def test_a_colcon_workspace_puts_nq_on_the_python_path(tmp_path):
    from colcon_core.environment.pythonpath import PythonPathEnvironment

    build, prefix = tmp_path / "build", tmp_path / "install" / "nq_service"
    # As colcon build configures and installs the package (COLCON is set in its
    # environment); the library is this build's, put where the install puts it.
    env = tool_env(COLCON="1")
    subprocess.run(["cmake", "-S", SOURCE_DIR, "-B", str(build), "-G", "Ninja", "-DNQ_TESTS=OFF",
                    "-DCMAKE_INSTALL_PREFIX=" + str(prefix)],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--install", str(build), "--component", "nq_python"], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    (prefix / "lib").mkdir(exist_ok=True)
    shutil.copy(os.environ["NQ_LIBRARY"], prefix / "lib/libNQ_Service.so.4")

    # colcon's own hook decides what a sourced workspace puts on PYTHONPATH.
    hooks = PythonPathEnvironment().create_environment_hooks(prefix, "nq_service")
    dsv = [h for h in hooks if str(h).endswith(".dsv")]
    assert dsv, "colcon puts nothing of the package on PYTHONPATH"
    kind, variable, folder = open(dsv[0]).read().strip().split(";")
    assert variable == "PYTHONPATH"
    package, library = import_nq(str(prefix / folder), tmp_path)
    assert package.startswith(str(prefix) + "/") and library.startswith(str(prefix) + "/"), (package, library)
