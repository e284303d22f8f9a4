"""The simulated controllers of a soak, each in the soak's namespace on its own
port: started, killed and started again, held (stopped by SIGSTOP: it answers
nothing and pushes nothing until SIGCONT), and its push switched off and on
through a connection of the soak's own."""
import os
import select
import signal
import socket
import subprocess
import time

from commands import Failed, Interrupted


class Sim:
    def __init__(self, binary, net, port, joints, log, stopping, options=()):
        self.binary, self.net, self.port, self.joints, self.log = binary, net, port, joints, log
        self.options = list(options)  # more of sim_controller's options, kept across restarts
        self.stopping = stopping  # an Event: once set, a start under way gives up
        self.proc = None
        self.held = False
        self.start()

    def start(self):
        # A port the killed one held may take a moment to be free again.
        for attempt in range(3):
            try:
                return self._start()
            except Failed:
                if attempt == 2:
                    raise
                if self.stopping.wait(1.0):
                    raise self._interrupted() from None

    def _start(self):
        command = self.net.exec_prefix() + [self.binary, "--address", self.net.there, "--port", str(self.port),
                                            "--joints", str(self.joints)] + self.options
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, text=True,
                                     start_new_session=True)
        try:
            self._wait_listening()
        except BaseException:
            # Not in the soak's list of controllers yet, so nothing else would stop it: one that
            # hangs would outlive the soak, in a session of its own where Ctrl-C does not reach.
            self.proc.kill()
            self.proc.wait()
            self.proc.stdout.close()
            raise

    def _wait_listening(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.stopping.is_set():
                raise self._interrupted()
            ready, _, _ = select.select([self.proc.stdout], [], [], 0.5)
            if ready:
                line = self.proc.stdout.readline()
                if "listening on" in line:
                    return
                if not line:
                    break
        raise Failed("sim_controller on port %d did not start (status %s)" % (self.port, self.proc.poll()))

    def _interrupted(self):
        return Interrupted("stopped while sim_controller on port %d was starting" % self.port)

    def stop(self, how):
        """Ends it with the signal how (SIGKILL, SIGTERM) and waits for it."""
        if self.held:
            self.resume()
        self.proc.send_signal(how)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()

    def hold(self):
        os.kill(self.proc.pid, signal.SIGSTOP)
        self.held = True

    def resume(self):
        os.kill(self.proc.pid, signal.SIGCONT)
        self.held = False

    def set_push(self, enable):
        """Switches the push on or off, keeping its address, port and cycle. True when
        the controller took it."""
        text = '{"command":"set_realtime_push","enable":%s}\r\n' % ("true" if enable else "false")
        try:
            with socket.create_connection((self.net.there, self.port), timeout=3) as s:
                s.sendall(text.encode())
                return b'"state":true' in s.recv(4096)
        except OSError:
            return False

    def end(self):
        if self.proc is not None and self.proc.poll() is None:
            self.stop(signal.SIGTERM)
