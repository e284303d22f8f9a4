"""A ROS domain of its own for a process that starts nodes: the lock scheme of testing/ros/ros_domain.cpp, shared
by the tests' Python rows and the soak, so that neither sees the other's nodes."""
import os
import re

from lock_files import lock_folder, try_lock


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
    and no live process names, since programs started by hand take one without the lock. With ROS_DOMAIN_ID set
    (not 0) the search begins there, so that whoever shares the machine by ranges of domains stays in theirs."""

    def __init__(self):
        folder = lock_folder('ros-domains')
        in_use = domains_in_use()
        named = os.environ.get('ROS_DOMAIN_ID', '')
        first = int(named) if named.isdigit() else 0
        for i in range(101):
            domain = 1 + (first - 1 + i if first else os.getpid() + i) % 101
            if domain in in_use:
                continue
            fd = try_lock(folder, domain)
            if fd is not None:
                self.fd, self.id = fd, domain
                return
        raise RuntimeError('no free ROS domain: every one from 1 to 101 is held')

    def close(self):
        os.close(self.fd)
