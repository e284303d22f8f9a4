"""The soak's load through Python's nq.Arm: one thread per arm connects, has the
controller push to it, then reads the arm's state and joints and moves between two
joint targets back to back. A call that fails with a lost connection or no answer,
or a push that stops for 3 s, closes the Arm and starts a new one. Prints a line a
second (tally.py) until SIGTERM or SIGINT; a call still under way 20 s later counts
lost (exit status 3).
Usage: py_load.py --here ADDRESS --arm ADDRESS:PORT:PUSH_PORT [--arm ...]"""
import argparse
import signal
import sys
import threading
import time

import nq

from tally import Tally, report_until

TARGETS = ([0, 10, 20, 0, 30, 0], [20, -10, 40, 10, 10, 20])


def reason_of(error):
    if isinstance(error, nq.NqError):
        return str(error.status)
    return "python:" + type(error).__name__


class Load:
    def __init__(self, tally, stop, here, address, port, push_port):
        self.tally, self.stop, self.here = tally, stop, here
        self.address, self.port, self.push_port = address, port, push_port
        self.last_push = 0.0
        self.connected_at = 0.0

    def on_state(self, _state):
        now = time.monotonic()
        before, self.last_push = self.last_push, now
        if before > 0:
            self.tally.period((now - before) * 1000.0)

    def start(self):
        arm = None
        try:
            arm = nq.Arm(self.address, self.port, timeout=5.0)
            config = arm.push_config()
            if not (config.enable and config.cycle == 1 and config.port == self.push_port and config.ip == self.here):
                arm.start_push(cycle_ms=5, port=self.push_port, ip=self.here)
            self.last_push = 0.0
            self.connected_at = time.monotonic()
            arm.on_push(self.on_state)
            return arm
        except Exception as error:  # every failure counts, by its reason
            self.tally.failed_connect(reason_of(error))
            if arm is not None:
                arm.close()
            return None

    def call(self, which, function, *args):
        token = self.tally.begin(which)
        try:
            function(*args)
        except Exception as error:
            self.tally.end(which, token, reason_of(error))
            return error
        self.tally.end(which, token)
        return None

    def run(self):
        arm = None
        n = 0
        while not self.stop.is_set():
            if arm is None:
                arm = self.start()
                if arm is None:
                    self.stop.wait(0.5)
                    continue
            errors = [self.call("requests", arm.state), self.call("requests", arm.joint_degrees)]
            if not self.stop.is_set():
                errors.append(self.call("goals", arm.movej, TARGETS[n % 2], 50, True))
            n += 1
            lost_link = any(isinstance(e, (nq.NqConnectionError, nq.NqTimeoutError)) for e in errors)
            if lost_link or time.monotonic() - max(self.last_push, self.connected_at) > 3.0:
                arm.close()
                arm = None
                self.tally.reconnected()
        if arm is not None:
            arm.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--here", required=True)
    parser.add_argument("--arm", action="append", required=True)
    options = parser.parse_args()
    tally, stop = Tally(), threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    threads = []
    for text in options.arm:
        address, port, push_port = text.split(":")
        load = Load(tally, stop, options.here, address, int(port), int(push_port))
        threads.append(threading.Thread(target=load.run, daemon=True))
    for thread in threads:
        thread.start()
    def tables():
        return {"connections": nq.c.m_nSockInfoLen.value, "pending": nq.c.m_nSockeRIinfosLen.value}

    lost = report_until(tally, stop, tables=tables)
    sys.exit(3 if lost else 0)


if __name__ == "__main__":
    main()
