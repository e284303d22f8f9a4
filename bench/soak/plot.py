"""Draws a soak's figures over time from its printed output: resident memory, descriptors,
threads and the cycle's p99 per row, a line per process (surface) and run.

    /usr/bin/python3 bench/soak/plot.py --out docs/images/soak.png jazzy=soak-jazzy.log [humble=...]

Each LABEL=FILE is one run's output (the lines `soak: <min> min <process> rss ...`); the label
tells runs apart in the legend. Needs Debian's python3-matplotlib."""
import argparse
import re
import sys

ROW = re.compile(r"soak:\s+(?P<min>[\d.]+) min (?P<name>\S+)\s+rss\s+(?P<rss>[\d.]+) MB fds\s+(?P<fds>\S+) "
                 r"threads\s+(?P<threads>\S+) restarts (?P<restarts>\d+)(?:.*cycle p50 (?P<p50>\S+) p99 (?P<p99>\S+))?")
# (key, axis label) of each panel.
PANELS = (("rss", "resident memory, MB"), ("fds", "open descriptors"), ("threads", "threads"),
          ("p99", "cycle p99 of the row, ms (all seconds)"))


def _number(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def rows_of(lines):
    """{process: {"min": [...], key: [...]}} from a soak's printed rows; '-' reads as a gap."""
    out = {}
    for line in lines:
        m = ROW.search(line)
        if not m:
            continue
        series = out.setdefault(m.group("name"), {k: [] for k in ("min",) + tuple(k for k, _ in PANELS)})
        series["min"].append(float(m.group("min")))
        for key, _ in PANELS:
            series[key].append(_number(m.group(key)))
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="the PNG to write")
    parser.add_argument("--title", default="", help="the figure's title")
    parser.add_argument("runs", nargs="+", help="LABEL=FILE: a run's printed output")
    o = parser.parse_args(argv)
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, axes = plt.subplots(2, 2, figsize=(12, 8), sharex=True)
    # A colour per process, a line style per label (a distribution, say).
    colours, styles = {}, {}
    for run in o.runs:
        label, _, path = run.partition("=")
        with open(path, errors="replace") as f:
            rows = rows_of(f)
        if not rows:
            sys.exit("plot: %s has no rows of figures" % path)
        style = styles.setdefault(label, ("-", "--", ":", "-.")[len(styles) % 4])
        for name, series in sorted(rows.items()):
            colour = colours.setdefault(name, "C%d" % (len(colours) % 10))
            for ax, (key, _) in zip(axes.flat, PANELS):
                points = [(t, v) for t, v in zip(series["min"], series[key]) if v is not None]
                if points:
                    ax.plot(*zip(*points), style, color=colour, label="%s %s" % (label, name))
    for ax, (_, text) in zip(axes.flat, PANELS):
        ax.set_ylabel(text)
        ax.grid(True, alpha=0.3)
    for ax in axes[1]:
        ax.set_xlabel("minute of the run")
    axes.flat[0].legend(fontsize="small")
    if o.title:
        fig.suptitle(o.title)
    fig.tight_layout()
    fig.savefig(o.out, dpi=90)


if __name__ == "__main__":
    main(sys.argv[1:])
