"""The fault schedule: one fault at a time, one starting every `period` seconds (each
gap between starts drawn from 0.8 to 1.2 periods), the kinds in rounds of a shuffled order, all from
one seed so that a run can be repeated. Kills and terminations come twice a
round, so an hour with a 15 s period restarts a controller about 120 times.

kinds:
  kill      the controller killed (SIGKILL), started again 0.5 to 2 s later
  term      the same with SIGTERM
  hold      the controller stopped (SIGSTOP) for 2 to 8 s: it answers and pushes nothing
  pushstop  its push switched off for 4 to 10 s (or until a client switches it on again)
  loss      5 to 30 % of the pushed datagrams dropped by the kernel for 10 to 30 s
  throttle  what goes to the controllers limited to 16 kbit/s by the kernel for 10 to 30 s
Durations are cut to 60 % of the period, so a short period still fits every kind."""
import random
import signal
import threading
import time

KINDS = ("kill", "term", "hold", "pushstop", "loss", "throttle")
WEIGHT = {"kill": 2, "term": 2}
GRACE_S = 5.0  # after a fault ends, the cycle is not yet counted as clean


class Schedule:
    def __init__(self, kinds, seed, period, sims, net, say):
        self.kinds, self.period, self.sims, self.net, self.say = list(kinds), period, sims, net, say
        self.rng = random.Random(seed)
        self.stop_event = threading.Event()
        self.windows = []  # (start, end) monotonic, end None while under way
        self.counts = {k: 0 for k in self.kinds}
        self.restarts = 0
        self.thread = threading.Thread(target=self.run, daemon=True)

    def start(self):
        if self.kinds and self.sims:
            self.thread.start()

    def stop(self):
        self.stop_event.set()
        if self.thread.is_alive():
            self.thread.join()

    def clean(self, t):
        """True when no fault was under way at t, nor ended within GRACE_S before it."""
        for start, end in list(self.windows):
            if start <= t and (end is None or t <= end + GRACE_S):
                return False
        return True

    def run(self):
        order = []
        next_at = time.monotonic() + self.period * self.rng.uniform(0.8, 1.2)
        while not self.stop_event.wait(max(0.0, next_at - time.monotonic())):
            next_at += self.period * self.rng.uniform(0.8, 1.2)
            if not order:
                order = [k for k in self.kinds for _ in range(WEIGHT.get(k, 1))]
                self.rng.shuffle(order)
            kind = order.pop()
            sim = self.rng.choice(self.sims)
            window = [time.monotonic(), None]
            self.windows.append(window)
            try:
                getattr(self, "_" + kind)(sim)
                self.counts[kind] += 1
            except Exception as error:  # a fault that could not be made is said, and the run goes on
                self.say("fault %s on port %d failed: %s" % (kind, sim.port, error))
            window[1] = time.monotonic()

    def _span(self, low, high):
        return min(self.rng.uniform(low, high), 0.6 * self.period)

    def _restart(self, sim, how):
        sim.stop(how)
        self.stop_event.wait(self._span(0.5, 2))
        sim.start()
        self.restarts += 1

    def _kill(self, sim):
        self._restart(sim, signal.SIGKILL)

    def _term(self, sim):
        self._restart(sim, signal.SIGTERM)

    def _hold(self, sim):
        sim.hold()
        try:
            self.stop_event.wait(self._span(2, 8))
        finally:
            sim.resume()

    def _pushstop(self, sim):
        if not sim.set_push(False):
            raise RuntimeError("the controller did not take the push switched off")
        self.stop_event.wait(self._span(4, 10))
        sim.set_push(True)

    def _loss(self, _sim):
        self.net.drop_push(self.rng.randint(5, 30))
        try:
            self.stop_event.wait(self._span(10, 30))
        finally:
            self.net.stop_dropping()

    def _throttle(self, _sim):
        self.net.throttle(16)
        try:
            self.stop_event.wait(self._span(10, 30))
        finally:
            self.net.stop_throttling()
