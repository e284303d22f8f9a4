"""The soak's own network: a namespace joined to this one by a veth pair, the
simulated controllers inside it. The kernel makes the faults between the two ends:
an nftables rule in the namespace drops a share of the pushed datagrams, a tbf
queue on this end's veth throttles what goes to the controllers (the command
connections). Nothing of ours runs between them."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "testing", "ros"))
from commands import Failed, run as _run  # noqa: E402
from lock_files import lock_folder, try_lock  # noqa: E402


def tools(kinds):
    """The programs a namespace making faults of these kinds runs: the table the loss fault
    fills is made with the namespace, the throttle's queue only for that fault."""
    return ["ip", "nft"] + (["tc"] if "throttle" in kinds else [])


def reserve_subnet(used):
    """(N, lock descriptor): a 10.231.N.0/24 that no address in `used` (ip addr's text) is in and no
    other soak holds. Each N has a lock file, held while the namespace lives: two soaks started
    together would otherwise both find the same N free and route each other's controllers."""
    folder = lock_folder("soak-subnets")
    for n in range(10, 250):
        if " 10.231.%d." % n in used:
            continue
        fd = try_lock(folder, n)
        if fd is not None:
            return n, fd
    raise Failed("no free 10.231.N.0/24 subnet for the soak's namespace")


class Namespace:
    """ip netns + veth; here is this end's address, there the controllers'. Constructing one
    only names it: make() makes it, remove() removes whatever of it was made, so that a
    step failing halfway leaves nothing behind."""

    def __init__(self):
        tag = "%d" % os.getpid()
        self.name = "nqsoak-" + tag
        self.outer = "nqs%so" % tag
        self.inner = "nqs%si" % tag
        self.undo = []  # the commands that take back what was made, in the order made
        self.subnet_lock = None
        self.loss = None
        self.throttled = False

    def _make(self, command, undo):
        _run(*command)
        self.undo.append(undo)

    def make(self):
        n, self.subnet_lock = reserve_subnet(_run("ip", "-o", "-4", "addr", "show").stdout)
        self.subnet = n
        self.here, self.there = "10.231.%d.1" % n, "10.231.%d.2" % n
        self._make(("ip", "netns", "add", self.name), ("ip", "netns", "del", self.name))
        # Deleting either end deletes the pair, wherever the other end is by then; its
        # addresses, and a throttle's queue, go with it, and the nft table with the namespace.
        self._make(("ip", "link", "add", self.outer, "type", "veth", "peer", "name", self.inner),
                   ("ip", "link", "del", self.outer))
        _run("ip", "link", "set", self.inner, "netns", self.name)
        _run("ip", "addr", "add", self.here + "/24", "dev", self.outer)
        _run("ip", "link", "set", self.outer, "up")
        _run("ip", "-n", self.name, "addr", "add", self.there + "/24", "dev", self.inner)
        _run("ip", "-n", self.name, "link", "set", self.inner, "up")
        _run("ip", "-n", self.name, "link", "set", "lo", "up")
        self.nft("add", "table", "inet", "nqsoak")
        self.nft("add", "chain", "inet", "nqsoak", "out", "{ type filter hook output priority 0; }")

    def exec_prefix(self):
        return ["ip", "netns", "exec", self.name]

    def nft(self, *args):
        _run(*self.exec_prefix(), "nft", *args)

    def drop_push(self, percent):
        """Drops percent % of the UDP datagrams leaving the namespace (the push)."""
        self.nft("flush", "chain", "inet", "nqsoak", "out")
        self.nft("add", "rule", "inet", "nqsoak", "out", "meta", "l4proto", "udp", "numgen", "random", "mod", "100",
                 "<", str(percent), "drop")
        self.loss = percent

    def stop_dropping(self):
        self.nft("flush", "chain", "inet", "nqsoak", "out")
        self.loss = None

    def throttle(self, kbit):
        """Limits what this end sends to the controllers to kbit kbit/s."""
        _run("tc", "qdisc", "replace", "dev", self.outer, "root", "tbf", "rate", "%dkbit" % kbit, "burst", "1600",
             "latency", "400ms")
        self.throttled = True

    def stop_throttling(self):
        _run("tc", "qdisc", "del", "dev", self.outer, "root", check=False)
        self.throttled = False

    def remove(self):
        """Takes back everything made, the last first; the first command that could not
        take its part back fails after the others have run."""
        failed = []
        while self.undo:
            try:
                _run(*self.undo.pop())
            except Failed as error:
                failed.append(error)
        if self.subnet_lock is not None:
            os.close(self.subnet_lock)
            self.subnet_lock = None
        if failed:
            raise failed[0]
