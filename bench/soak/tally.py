"""What a soak load counts, printed as one JSON line a second (the form nq_soak_load
prints): requests, goals, gripper goals and output commands sent, succeeded, aborted by
reason and lost, reconnections,
the cycle periods of that second in 0.1 ms buckets, and the calls under way."""
import json
import sys
import threading
import time


class Counts:
    def __init__(self):
        self.sent = 0
        self.ok = 0
        self.aborted = {}
        self.lost = 0

    def as_dict(self):
        return {"sent": self.sent, "ok": self.ok, "aborted": dict(self.aborted), "lost": self.lost}


class Tally:
    def __init__(self, kinds=()):
        """kinds: which of "gripper" and "outputs" this load sends, and its lines carry."""
        self.kinds = tuple(kinds)
        self.lock = threading.Lock()
        self.requests = Counts()
        self.goals = Counts()
        # Beside the arm's goals: the gripper's action goals and the output commands.
        self.gripper = Counts()
        self.outputs = Counts()
        self.reconnects = 0
        self.connect_failed = {}
        self.periods = {}
        self.period_max_ms = 0.0
        self.calls = {}  # token -> (kind, start time) of a call under way
        self.lost = 0  # given up on: no result came within its time
        self.tables = {}

    def period(self, ms):
        with self.lock:
            bucket = str(int(ms * 10.0))
            self.periods[bucket] = self.periods.get(bucket, 0) + 1
            self.period_max_ms = max(self.period_max_ms, ms)

    def failed_connect(self, reason):
        with self.lock:
            self.connect_failed[reason] = self.connect_failed.get(reason, 0) + 1

    def reconnected(self):
        with self.lock:
            self.reconnects += 1

    def begin(self, which):
        """Counts a request ("requests"), goal ("goals"), gripper goal ("gripper") or output
        command ("outputs") sent; returns its token."""
        token = object()
        with self.lock:
            getattr(self, which).sent += 1
            self.calls[token] = (which, time.monotonic())
        return token

    def end(self, which, token, reason=None):
        """Its result: reason None when it succeeded, else why it was aborted."""
        with self.lock:
            self.calls.pop(token, None)
            counts = getattr(self, which)
            if reason is None:
                counts.ok += 1
            else:
                counts.aborted[reason] = counts.aborted.get(reason, 0) + 1

    def lose(self, token):
        """A call given up on with no result at all."""
        with self.lock:
            which, _ = self.calls.pop(token, (None, 0.0))
            self.lost += 1
            if which is not None:
                getattr(self, which).lost += 1

    def give_up(self):
        """Every call still under way, counted lost by its kind."""
        with self.lock:
            tokens = list(self.calls)
        for token in tokens:
            self.lose(token)

    def under_way(self):
        with self.lock:
            return len(self.calls)

    def line(self, lost=None):
        now = time.monotonic()
        with self.lock:
            out = {
                "t": now,
                "requests": self.requests.as_dict(),
                "goals": self.goals.as_dict(),
                "reconnects": self.reconnects,
                "connect_failed": dict(self.connect_failed),
                "periods": self.periods,
                "period_max_ms": self.period_max_ms,
                "oldest_call_s": max((now - t for _, t in self.calls.values()), default=0.0),
                "tables": dict(self.tables),
                "lost_so_far": self.lost,
            }
            for kind in self.kinds:
                out[kind] = getattr(self, kind).as_dict()
            self.periods = {}
            self.period_max_ms = 0.0
        if lost is not None:
            out["lost"] = lost
        sys.stdout.write(json.dumps(out) + "\n")
        sys.stdout.flush()


def report_until(tally, stop, settle_s=20.0, tables=None):
    """Prints a line every second until stop is set; then waits up to settle_s for the
    calls under way and prints the last line, whose "lost" counts those still under
    way, with those given up on before. tables(), when given, gives the library's own tables for each line. Returns
    that count."""
    next_time = time.monotonic() + 1.0
    while not stop.wait(max(0.0, next_time - time.monotonic())):
        next_time += 1.0
        if tables is not None:
            tally.tables = tables()
        tally.line()
    deadline = time.monotonic() + settle_s
    while tally.under_way() and time.monotonic() < deadline:
        time.sleep(0.05)
    tally.give_up()
    lost = tally.lost
    tally.line(lost)
    return lost
