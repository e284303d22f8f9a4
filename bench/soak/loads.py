"""A process the soak watches: its pid for /proc, and the JSON lines a second that a
load prints (tally.py, nq_soak_load), read on a thread of their own."""
import json
import socket
import subprocess
import threading

from figures import merge


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("", 0))
        return s.getsockname()[1]


class Lines:
    """The lines of a load's standard output: the latest, and the cycle periods and
    their maximum since they were last taken, by the second they came in."""

    def __init__(self, stream):
        self.lock = threading.Lock()
        self.latest = None
        self.oldest_call_s = 0.0  # the longest any call had been under way at a line
        self.tables_max = {}
        self.seconds = []  # (t, periods, max) not taken yet
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        for text in stream:
            try:
                line = json.loads(text)
            except ValueError:
                continue
            with self.lock:
                self.latest = line
                self.oldest_call_s = max(self.oldest_call_s, line.get("oldest_call_s", 0.0))
                for key, value in line.get("tables", {}).items():
                    self.tables_max[key] = max(self.tables_max.get(key, value), value)
                self.seconds.append((line["t"], line.get("periods", {}), line.get("period_max_ms", 0.0)))

    def take(self, clean):
        """(all, clean-only histogram, max ms) of the seconds since the last take;
        clean(t) says whether second t counts as clean."""
        with self.lock:
            seconds, self.seconds = self.seconds, []
        every, quiet, top = {}, {}, 0.0
        for t, periods, most in seconds:
            merge(every, periods)
            top = max(top, most)
            if clean(t - 1.0) and clean(t):
                merge(quiet, periods)
        return every, quiet, top

    def last(self):
        with self.lock:
            return self.latest


class Watched:
    """name; pid(): the process to sample; lines: its counts (None: figures only);
    proc: the Popen to stop at the end (None: stopped with something else);
    memory_warm_s: how long its memory grows by design before the fit starts."""

    def __init__(self, name, proc, lines=None, pid=None, memory_warm_s=0.0):
        self.name, self.proc, self.lines = name, proc, lines
        self._pid = pid
        self.memory_warm_s = memory_warm_s
        self.rows = []

    def pid(self):
        return self._pid() if callable(self._pid) else (self._pid or self.proc.pid)


def start_load(name, command, env, log):
    # A session of its own: Ctrl-C reaches the soak, which stops the load in order.
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log, env=env, text=True, start_new_session=True)
    return Watched(name, proc, Lines(proc.stdout))
