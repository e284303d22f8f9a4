"""The soak leaves nothing behind: a machine without one of its programs is told which, in
one line, before anything is made; a setup step that fails halfway, or a signal, removes
what was made (namespace, veth pair, the processes it started). The soak runs for real,
as root, on stand-ins for the build's programs and for nft. Needs root and `ip netns`."""
import os
import re
import select
import shutil
import signal
import subprocess
import sys

import pytest

import commands

SOAK = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "soak.py")

# A stand-in for a program the soak starts: it writes its pid and role down, then does what
# the row wants of it and waits to be stopped.
STAND_IN = """#!/usr/bin/python3
import os, sys, time
with open(%(pids)r, "a") as f:
    f.write("%%d %(role)s\\n" %% os.getpid())
%(body)s
time.sleep(3600)
"""
LISTENS = 'print("listening on", flush=True)'
# The first controller starts, the next cannot: the load of the first is running by then.
FIRST_ONLY = """if os.path.exists(%(flag)r):
    sys.exit("cannot bind")
open(%(flag)r, "w").close()
""" + LISTENS
# Never says it listens; tells the row through a fifo that the soak is now waiting for it.
SILENT = """with open(%(fifo)r, "w") as f:
    f.write("started")
"""
NFT_TAKES_ALL = "#!/bin/sh\nexit 0\n"
NFT_REFUSES_TABLE = """#!/bin/sh
case "$*" in
  "add table"*) echo "Error: Could not process rule: Operation not permitted" >&2
    echo "add table inet nqsoak" >&2; echo "^^^^^^^^^^^^^^^^^^^^^" >&2; exit 1 ;;
esac
"""


@pytest.fixture(scope="module")
def ip_netns():
    if os.geteuid() != 0:
        pytest.skip("needs root: the soak makes a network namespace")
    if shutil.which("ip") is None:
        pytest.skip("no ip (iproute2) on PATH")
    probe = "nqsoak-probe-%d" % os.getpid()
    made = subprocess.run(["ip", "netns", "add", probe], capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip("ip netns add is not permitted here: %s" % made.stderr.strip())
    subprocess.run(["ip", "netns", "del", probe], check=True)


def network():
    """The names of this machine's network namespaces and links."""
    spaces = subprocess.run(["ip", "netns", "list"], check=True, capture_output=True, text=True).stdout
    links = subprocess.run(["ip", "-o", "link"], check=True, capture_output=True, text=True).stdout
    return ({line.split()[0] for line in spaces.splitlines() if line.strip()}
            | {line.split(":")[1].strip().split("@")[0] for line in links.splitlines()})


class Rig:
    """A PATH and a build of stand-ins, a soak run on them, and what it left behind."""

    def __init__(self, folder):
        self.folder = str(folder)
        self.bin = os.path.join(self.folder, "bin")
        self.build = os.path.join(self.folder, "build")
        self.pids = os.path.join(self.folder, "pids")
        self.ip_log = os.path.join(self.folder, "ip.log")
        self.fifo = os.path.join(self.folder, "started")
        os.mkfifo(self.fifo)
        os.makedirs(self.bin)
        self.soak = None
        self.before = network()

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def tools(self, nft=NFT_TAKES_ALL, without=()):
        """Every program the soak runs on PATH but those in without: ip through a wrapper that
        writes each command down, nft a stand-in."""
        for name in commands.TOOLS:
            if name in without:
                continue
            if name == "nft":
                self.write(os.path.join(self.bin, name), nft)
            elif name == "ip":
                self.write(os.path.join(self.bin, name), '#!/bin/sh\necho "$*" >> %s\nexec %s "$@"\n' % (
                    self.ip_log, shutil.which("ip")))
            elif shutil.which(name) is None:
                pytest.skip("needs %s (Debian's %s) on this machine" % (name, commands.TOOLS[name]))
            else:
                os.symlink(shutil.which(name), os.path.join(self.bin, name))

    def programs(self, sim):
        keys = {"pids": self.pids, "flag": os.path.join(self.folder, "first"), "fifo": self.fifo}
        self.write(os.path.join(self.build, "testing", "sim_controller"),
                   STAND_IN % dict(keys, role="controller", body=sim % keys))
        self.write(os.path.join(self.build, "bench", "soak", "nq_soak_load"), STAND_IN % dict(keys, role="load", body=""))

    def start(self, *options):
        env = dict(os.environ, PATH=self.bin, PYTHONDONTWRITEBYTECODE="1")
        self.soak = subprocess.Popen([sys.executable, SOAK, "--surfaces", "lib", "--build", self.build] +
                                     list(options), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     env=env)

    def finish(self, timeout=60):
        """(exit status, stdout and stderr)."""
        try:
            out, err = self.soak.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.soak.kill()
            self.soak.communicate()
            pytest.fail("the soak did not end within %d s" % timeout)
        return self.soak.returncode, out + err

    def left(self):
        """The namespaces and links named after the soak that were not there before it, and
        the processes it started that still run."""
        ours = re.compile(r"(?<!\d)%d(?!\d)" % self.soak.pid)
        made = sorted(name for name in network() - self.before if ours.search(name))
        return made, [pid for pid, _ in self.started() if self._alive(pid)]

    def ip_commands(self):
        if not os.path.exists(self.ip_log):
            return []
        with open(self.ip_log) as f:
            return f.read().splitlines()

    def started(self):
        """(pid, role) of every stand-in the soak started."""
        if not os.path.exists(self.pids):
            return []
        with open(self.pids) as f:
            return [(int(pid), role) for pid, role in (line.split() for line in f)]

    def _alive(self, pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                return self.folder.encode() in f.read()
        except OSError:
            return False

    def clear(self):
        """Whatever a failing row's soak left, so that the machine keeps nothing of it."""
        if self.soak is None:
            return
        if self.soak.poll() is None:
            self.soak.kill()
            self.soak.wait()
        names, pids = self.left()
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        for name in names:
            subprocess.run(["ip", "link", "del", name], capture_output=True)
            subprocess.run(["ip", "netns", "del", name], capture_output=True)


@pytest.fixture
def rig(ip_netns, tmp_path):
    made = Rig(tmp_path)
    yield made
    made.clear()


def assert_one_line(out):
    assert "Traceback" not in out
    assert len(out.splitlines()) == 1, out


@pytest.mark.parametrize("missing, package", [("nft", "nftables"), ("tc", "iproute2"), ("ip", "iproute2")])
def test_a_missing_program_is_named_before_anything_is_made(rig, missing, package):
    rig.tools(without=[missing])
    rig.programs(LISTENS)
    rig.start("--minutes", "1")
    status, out = rig.finish()
    assert status != 0
    assert_one_line(out)
    assert re.search(r"\b%s\b" % missing, out) and package in out, out
    assert rig.ip_commands() == []
    assert rig.left() == ([], [])


@pytest.mark.parametrize("nft, sim, said", [
    (NFT_REFUSES_TABLE, LISTENS, "nft add table inet nqsoak failed (status 1): Error: Could not process rule: "
                                 "Operation not permitted / add table inet nqsoak"),
    (NFT_TAKES_ALL, FIRST_ONLY, "did not start"),
], ids=["nft refuses the table", "the second controller does not start"])
def test_a_step_failing_halfway_removes_what_was_made(rig, nft, sim, said):
    rig.tools(nft=nft)
    rig.programs(sim)
    rig.start("--minutes", "1")
    status, out = rig.finish()
    assert status != 0
    assert_one_line(out)
    assert said in out
    # It had got as far as the namespace, and (the second) the first controller's load.
    assert any(command.startswith("netns add") for command in rig.ip_commands())
    assert ("load" in {role for _, role in rig.started()}) == (sim == FIRST_ONLY)
    assert rig.left() == ([], [])


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_a_signal_while_a_controller_starts_removes_what_was_made(rig, sig):
    rig.tools()
    rig.programs(SILENT)
    rig.start("--minutes", "1")
    # Once the controller has started the soak is waiting for it to say it listens.
    fifo = os.open(rig.fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        ready, _, _ = select.select([fifo], [], [], 30)
    finally:
        os.close(fifo)
    assert ready, "the soak started no controller"
    rig.soak.send_signal(sig)
    # A controller is given 10 s to start, three times: the signal must not wait for that.
    status, out = rig.finish(timeout=8)
    assert status == 128 + sig
    assert_one_line(out)
    assert sig.name in out
    assert rig.left() == ([], [])


@pytest.mark.parametrize("sig", [None, signal.SIGINT, signal.SIGTERM], ids=["its end", "SIGINT", "SIGTERM"])
def test_the_run_ends_with_its_summary_and_removes_what_was_made(rig, sig):
    rig.tools()
    rig.programs(LISTENS)
    rig.start("--minutes", "0.05" if sig is None else "10", "--faults", "none")
    if sig is not None:
        while True:
            ready, _, _ = select.select([rig.soak.stdout], [], [], 30)
            line = rig.soak.stdout.readline() if ready else ""
            assert line, "the soak did not start its run"
            if "controllers in nqsoak-" in line:
                break
        rig.soak.send_signal(sig)
    _, out = rig.finish()
    assert "Traceback" not in out
    assert re.search(r"^soak: lib [\d.]+ min, \d+ goals, \d+ lost", out, re.M), out
    assert {role for _, role in rig.started()} == {"controller", "load"}
    assert rig.left() == ([], [])
