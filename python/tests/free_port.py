"""Ports for tests that tell a program which port to bind or to find closed.

A port from bind(0) let go at once can go to any other process's socket before the program
under test binds it. These are handed out in turn, through a counter every test process of
this user shares (the C++ tests too), from a window outside the system's own range.

As a program: `free_port.py udp|tcp` prints one.
"""

import fcntl
import os
import socket
import sys


def _port_window():
    # Below the system's range for bind(0) and outgoing sockets, or above it without room.
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(n) for n in f.read().split())
    except (OSError, ValueError):
        low, high = 32768, 60999
    return (low - 10000, low - 1) if low - 10000 > 1024 else (high + 1, 65535)


def _bindable(kind, port):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def free_port(kind=socket.SOCK_DGRAM):
    """A port on loopback of `kind` that nothing holds and no other test is handed."""
    path = os.path.join(os.environ.get("TMPDIR") or "/tmp", "nq-test-ports-%d" % os.getuid())
    first, last = _port_window()
    size = last - first + 1
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        text = os.pread(fd, 15, 0).strip()
        offset = int(text) if text.isdigit() else 0
        for _ in range(size):
            port = first + offset % size
            offset += 1
            if _bindable(kind, port):
                break
        else:
            raise RuntimeError("free port: none left in the window")
        os.ftruncate(fd, 0)
        os.pwrite(fd, b"%d\n" % (offset % size), 0)
        return port
    finally:
        os.close(fd)  # lets the lock go


def free_udp_port():
    return free_port(socket.SOCK_DGRAM)


if __name__ == "__main__":
    print(free_port({"udp": socket.SOCK_DGRAM, "tcp": socket.SOCK_STREAM}[sys.argv[1]]))
