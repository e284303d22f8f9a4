"""The soak's rows, summary table, verdict and last line.

Bounds (docs/soak.md says why), judged when the fit spans at least 20 minutes after
the warm-up (five minutes; for the memory of a process serving actions, the 15 minutes
for which it keeps finished goals' results):
  resident memory  < 1 MB/h per process
  descriptors      <= 1 /h per process (a leak per reconnection gives ~100 /h)
  threads          <= 1 /h per process
  cycle p99        the last window's at most 10 % above the first's (clean seconds only)
Always: no request, goal, gripper goal or output command lost, every abort with a cause,
every load's last line read, a goal (and a gripper goal, an output, where it sends them)
through."""
import os
import re

from figures import merge, quantile, slope_per_hour

BOUND = {"rss": 1.0, "fds": 1.0, "threads": 1.0}
# What a ROS 2 load sends beside its goals, where it does: its key and its name.
BESIDE = (("gripper", "gripper goals"), ("outputs", "output commands"))
CYCLE_DRIFT = 1.10
JUDGED_SPAN_S = 20 * 60


def _status_names():
    """nq_status.h's names by number, so that an abort's status reads as its cause."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "nq_service", "include", "nq_status.h")
    try:
        with open(path) as header:
            return {m.group(2): m.group(1) for m in re.finditer(r"(NQ_\w+) = (-?\d+),", header.read())}
    except OSError:
        return {}


STATUS_NAMES = _status_names()


def _reason(text):
    return "%s %s" % (text, STATUS_NAMES[text]) if text in STATUS_NAMES else text


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


def _q(h, q):
    v = quantile(h, q)
    return "-" if v is None else "%.2f" % v


def row_text(name, row):
    text = "%6.1f min %-9s rss %7.2f MB fds %4s threads %3s restarts %d" % (
        row["t"] / 60.0, name, row["rss"] or 0.0, _n(row["fds"]), _n(row["threads"]), row["restarts"])
    counts = row.get("counts")
    if counts:
        g, r = counts["goals"], counts["requests"]
        text += " | goals %d/%d ok, requests %d/%d ok, reconnects %d | cycle p50 %s p99 %s max %.1f ms" % (
            g["ok"], g["sent"], r["ok"], r["sent"], counts.get("reconnects", 0), _q(row["every"], 0.5),
            _q(row["every"], 0.99), row["max"])
        for kind, _ in BESIDE:
            if kind in counts:
                text += " | %s %d/%d ok" % (kind, counts[kind]["ok"], counts[kind]["sent"])
        tables = counts.get("tables")
        if tables:
            text += " | " + " ".join("%s %s" % kv for kv in sorted(tables.items()))
    return text


def _n(v):
    return "-" if v is None else "%g" % v


def _windows(rows):
    """(warm-up end, first window, last window) in seconds from the start: five minutes
    of warm-up and ten-minute windows, or thirds of a shorter run."""
    span = rows[-1]["t"] if rows else 0.0
    if span >= 30 * 60:
        warm, width = 300.0, 600.0
    else:
        warm = span / 3.0
        width = (span - warm) / 2.0
    return warm, (warm, warm + width), (span - width, span)


def _cycle(rows, window):
    h = {}
    for r in rows:
        if window[0] < r["t"] <= window[1] + 1e-6 and "clean" in r:
            merge(h, r["clean"])
    return quantile(h, 0.99), quantile(h, 0.5), h


def figures_of(w):
    rows = w.rows
    out = {"name": w.name, "rows": len(rows)}
    if not rows:
        return out
    warm, first, last = _windows(rows)
    out["minutes"] = rows[-1]["t"] / 60.0
    for key in ("rss", "fds", "threads"):
        start = max(warm, w.memory_warm_s) if key == "rss" else warm
        after = [r for r in rows if r["t"] > start]
        out[key + "_span_s"] = (after[-1]["t"] - after[0]["t"]) if after else 0.0
        out[key + "_from_min"] = start / 60.0
        out[key + "_first"], out[key + "_last"] = rows[0][key], rows[-1][key]
        out[key + "_h"] = slope_per_hour([(r["t"], r[key]) for r in after])
    out["span_s"] = out["fds_span_s"]
    if w.lines is not None:
        out["p99_first"], out["p50_first"], _ = _cycle(rows, first)
        out["p99_last"], out["p50_last"], _ = _cycle(rows, last)
        every = {}
        for r in rows:
            merge(every, r.get("every", {}))
        out["cycle_max"] = max((r.get("max", 0.0) for r in rows), default=0.0)
        out["p99_all"] = quantile(every, 0.99)
        out["counts"] = w.lines.last()
        out["oldest_call_s"] = w.lines.oldest_call_s
        out["tables_max"] = w.lines.tables_max
    return out


def _f(v, form="%.2f"):
    return "n/a" if v is None else form % v


def verdict(f):
    """The reasons this process fails the soak (empty: it passes)."""
    bad = []
    judged = f.get("span_s", 0.0) >= JUDGED_SPAN_S
    if "counts" in f:
        counts = f["counts"]
        if counts is None or "lost" not in counts:
            bad.append("its load ended without its last line: what it lost is unknown")
        elif counts["lost"]:
            bad.append("%d lost" % counts["lost"])
        # A load that never got a goal through measured nothing of the stack (its launch or its
        # controllers never came up): not a pass.
        if counts and "lost" in counts and not counts.get("goals", {}).get("ok"):
            bad.append("no goal succeeded")
        for kind, name in BESIDE:
            if counts and "lost" in counts and kind in counts and not counts[kind].get("ok"):
                bad.append("no %s succeeded" % name)
        for kind in ("goals", "requests") + tuple(kind for kind, _ in BESIDE):
            nameless = (counts or {}).get(kind, {}).get("aborted", {}).get("", 0)
            if nameless:
                bad.append("%d %s aborted naming no cause" % (nameless, kind))
    if f.get("rows") and f.get("rss_last") is None:
        bad.append("the process was gone at the end")
    for key, bound in BOUND.items():
        if f.get(key + "_span_s", 0.0) >= JUDGED_SPAN_S and f.get(key + "_h") is not None and f[key + "_h"] > bound:
            bad.append("%s grew %.2f /h after minute %g (bound %g)" % (key, f[key + "_h"], f[key + "_from_min"], bound))
    if judged:
        if f.get("p99_first") and f.get("p99_last") and f["p99_last"] > CYCLE_DRIFT * f["p99_first"]:
            bad.append("cycle p99 %.2f -> %.2f ms (bound +10 %%)" % (f["p99_first"], f["p99_last"]))
    return bad


def summary(o, watched, restarts, say):
    figures = [figures_of(w) for w in watched]
    say("%-9s %5s %15s %8s %9s %6s %9s %6s %21s %21s %19s %25s %6s" % (
        "process", "min", "rss MB", "MB/h", "fds", "/h", "threads", "/h", "cycle p50/p99 first", "p50/p99 last",
        "requests sent/ok", "goals sent/ok/abort/lost", "reconn"))
    goals = lost = 0
    failed = False
    for f in figures:
        counts = f.get("counts") or {}
        g, r = counts.get("goals", {}), counts.get("requests", {})
        aborted = sum(g.get("aborted", {}).values())
        say("%-9s %5.1f %15s %8s %9s %6s %9s %6s %21s %21s %19s %25s %6s" % (
            f["name"], f.get("minutes", 0.0),
            "%s -> %s" % (_f(f.get("rss_first"), "%.1f"), _f(f.get("rss_last"), "%.1f")), _f(f.get("rss_h")),
            "%s -> %s" % (_f(f.get("fds_first"), "%g"), _f(f.get("fds_last"), "%g")), _f(f.get("fds_h"), "%.1f"),
            "%s -> %s" % (_f(f.get("threads_first"), "%g"), _f(f.get("threads_last"), "%g")),
            _f(f.get("threads_h"), "%.1f"),
            "%s / %s" % (_f(f.get("p50_first")), _f(f.get("p99_first"))) if "counts" in f else "",
            "%s / %s" % (_f(f.get("p50_last")), _f(f.get("p99_last"))) if "counts" in f else "",
            "%s/%s" % (r.get("sent", "-"), r.get("ok", "-")) if counts else "",
            "%s/%s/%d/%s" % (g.get("sent", "-"), g.get("ok", "-"), aborted, g.get("lost", counts.get("lost", "?")))
            if counts else "",
            counts.get("reconnects", "") if counts else ""))
        if counts:
            goals += g.get("sent", 0)
            lost += counts.get("lost", 0) or 0
            for kind, name in BESIDE:
                if kind in counts:
                    c = counts[kind]
                    say("  %s %s sent/ok/aborted/lost: %d/%d/%d/%d" % (
                        f["name"], name, c["sent"], c["ok"], sum(c["aborted"].values()), c.get("lost", 0)))
            for kind, c in (("goals", g), ("requests", r)) + tuple((k, counts[k]) for k, _ in BESIDE if k in counts):
                if c.get("aborted"):
                    say("  %s %s aborted: %s" % (f["name"], kind, ", ".join(
                        "%s: %d" % (_reason(k), n) for k, n in sorted(c["aborted"].items(), key=lambda kv: -kv[1]))))
            if counts.get("connect_failed"):
                say("  %s starts that failed: %s" % (f["name"], ", ".join(
                    "%s: %d" % (_reason(k), n) for k, n in sorted(counts["connect_failed"].items(), key=lambda kv: -kv[1]))))
            say("  %s cycle p99 over all seconds %s ms, max %s ms; longest call %.1f s; tables at most %s" % (
                f["name"], _f(f.get("p99_all")), _f(f.get("cycle_max"), "%.1f"), f.get("oldest_call_s", 0.0),
                ", ".join("%s %s" % kv for kv in sorted(f.get("tables_max", {}).items())) or "-"))
        bad = verdict(f)
        if f.get("rss_from_min", 0.0) > f.get("fds_from_min", 0.0):
            say("  %s: memory fitted after minute %g: an action server keeps each finished goal's result 15 min" % (
                f["name"], f["rss_from_min"]))
        if f.get("span_s", 0.0) < JUDGED_SPAN_S:
            say("  %s: growth not judged (%.1f min after the warm-up; bounds need 20)" % (
                f["name"], f.get("span_s", 0.0) / 60.0))
        elif f.get("rss_span_s", 0.0) < JUDGED_SPAN_S:
            say("  %s: memory not judged (%.1f min after minute %g; the bound needs 20)" % (
                f["name"], f["rss_span_s"] / 60.0, f["rss_from_min"]))
        for reason in bad:
            say("  %s FAILS: %s" % (f["name"], reason))
        failed |= bool(bad)
    minutes = max((w.rows[-1]["t"] for w in watched if w.rows), default=0.0) / 60.0

    def worst(key):
        values = [f[key] for f in figures if f.get(key) is not None]
        return max(values) if values else None

    with_cycle = [f for f in figures if f.get("p99_first") and f.get("p99_last")]
    drift = max(with_cycle, key=lambda f: f["p99_last"] / f["p99_first"], default=None)
    say("%s %g min, %d goals, %d lost, %d restarts, rss %s MB/h, fds %s/h, threads %s/h, cycle p99 %s -> %s ms" % (
        ",".join(o.surfaces), round(minutes, 1), goals, lost, restarts, _f(worst("rss_h")), _f(worst("fds_h"), "%.1f"),
        _f(worst("threads_h"), "%.1f"), _f(drift and drift["p99_first"]), _f(drift and drift["p99_last"])))
    return failed
