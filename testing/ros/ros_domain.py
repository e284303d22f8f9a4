"""A ROS domain of its own for a process that starts nodes: the lock scheme of testing/ros/ros_domain.cpp, shared
by the tests' Python rows and the soak, so that neither sees the other's nodes."""
import fcntl
import os
import re


def domains_in_use():
    """The ROS domains the environments of this machine's live processes name (readable ones)."""
    used = set()
    for entry in os.listdir('/proc'):
        try:
            with open(f'/proc/{entry}/environ', 'rb') as f:
                found = re.search(rb'(?:^|\0)ROS_DOMAIN_ID=(\d+)\0', f.read())
        except OSError:
            continue
        if found:
            used.add(int(found.group(1)))
    return used


class Domain:
    """A ROS domain no other live test process of this user holds (the lock scheme of testing/ros/ros_domain.cpp)
    and no live process names, since programs started by hand take one without the lock."""

    def __init__(self):
        folder = os.path.join(os.environ.get('TMPDIR') or '/tmp', f'nq-ros-domains-{os.getuid()}')
        os.makedirs(folder, mode=0o700, exist_ok=True)
        in_use = domains_in_use()
        for i in range(101):
            domain = 1 + (os.getpid() + i) % 101
            if domain in in_use:
                continue
            fd = os.open(os.path.join(folder, str(domain)), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                os.close(fd)
                continue
            self.fd, self.id = fd, domain
            return
        raise RuntimeError('no free ROS domain: every one from 1 to 101 is held')

    def close(self):
        os.close(self.fd)
