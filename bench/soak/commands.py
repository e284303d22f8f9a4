"""The programs the soak runs besides its own: looked for before anything is made, so that a
fresh machine is told in one line what to install rather than failing halfway with a
namespace left behind, and run so that a failure is one line naming the command and what
it said."""
import shutil
import subprocess

# Every program the soak's namespace and its faults run, and the Debian package that has it.
TOOLS = {"ip": "iproute2", "nft": "nftables", "tc": "iproute2"}


class Failed(RuntimeError):
    """A step of the soak that could not be taken; its text is the line to print."""


class Interrupted(Exception):
    """A signal asked the soak to stop before its run began."""


class CommandFailed(Failed):
    def __init__(self, command, status, stderr):
        # nft and tc underline the faulty part of a rule on lines of their own: noise on one line.
        said = " / ".join(line.strip() for line in stderr.splitlines() if line.strip(" \t^~"))
        super().__init__("%s failed (%s): %s" % (" ".join(command), status, said or "it said nothing"))


def run(*command, check=True, env=None):
    """The finished command, its output as text; CommandFailed when check and it failed."""
    try:
        done = subprocess.run(list(command), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    except OSError as error:
        raise CommandFailed(command, "not started", str(error)) from None
    if check and done.returncode != 0:
        raise CommandFailed(command, "status %d" % done.returncode, done.stderr)
    return done


def missing_tools(names):
    """The line naming each of names not found on PATH and its package, or None when all are there."""
    lacking = [name for name in names if shutil.which(name) is None]
    if not lacking:
        return None
    packages = sorted({TOOLS[name] for name in lacking})
    return "needs %s, not found on PATH: apt-get install %s" % (
        ", ".join("%s (Debian's %s)" % (name, TOOLS[name]) for name in lacking), " ".join(packages))
