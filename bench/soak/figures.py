"""The soak's figures: a process's resident memory, open descriptors and threads
from /proc, the cycle's period quantiles from 0.1 ms histograms, and the growth
per hour of a figure (a least-squares line)."""
import os


def proc_figures(pid):
    """(resident MB, open descriptors, threads) of a running process; None once it is gone."""
    if pid is None:
        return None
    try:
        rss_kb = threads = None
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss_kb = int(line.split()[1])
                elif line.startswith("Threads:"):
                    threads = int(line.split()[1])
        fds = len(os.listdir("/proc/%d/fd" % pid))
    except (OSError, ValueError):
        return None
    if rss_kb is None or threads is None:
        return None
    return rss_kb / 1024.0, fds, threads


def merge(into, histogram):
    for bucket, n in histogram.items():
        into[int(bucket)] = into.get(int(bucket), 0) + n


def quantile(histogram, q):
    """The q quantile in ms of a histogram of 0.1 ms buckets; None when empty."""
    total = sum(histogram.values())
    if total == 0:
        return None
    rank = q * (total - 1)
    seen = 0
    for bucket in sorted(histogram):
        seen += histogram[bucket]
        if seen > rank:
            return (bucket + 0.5) / 10.0
    return (max(histogram) + 0.5) / 10.0


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2.0


def slope_per_hour(points):
    """Least-squares slope of (seconds, value) points, per hour; None for fewer than 3."""
    points = [(t, v) for t, v in points if v is not None]
    if len(points) < 3:
        return None
    n = len(points)
    mt = sum(t for t, _ in points) / n
    mv = sum(v for _, v in points) / n
    var = sum((t - mt) ** 2 for t, _ in points)
    if var == 0:
        return None
    return sum((t - mt) * (v - mv) for t, v in points) / var * 3600.0
