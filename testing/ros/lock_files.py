"""Things several processes of this machine pick from (ROS domains, the soak's subnets), each
reserved by a lock file held while it is in use: the lock goes with the process that held it."""
import fcntl
import os


def lock_folder(kind):
    """This user's folder of lock files for one kind of thing."""
    folder = os.path.join(os.environ.get('TMPDIR') or '/tmp', f'nq-{kind}-{os.getuid()}')
    os.makedirs(folder, mode=0o700, exist_ok=True)
    return folder


def try_lock(folder, name):
    """The descriptor holding name's lock, or None when another process holds it."""
    fd = os.open(os.path.join(folder, str(name)), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(fd)
        return None
    return fd
