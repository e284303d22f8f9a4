#!/usr/bin/python3
"""Soak: runs surfaces of the stack against simulated controllers for --minutes with
faults on a schedule, prints every process's figures each sample period, and at the
end (or Ctrl-C) a summary, the growth per hour of each figure, and one last line for
scripts. Exit status 1 when a goal or request was lost, an abort named no cause, or a
figure grew beyond its bound (docs/soak.md); 2 for a usage error; 3 when it could not
run (a program or build missing, a step of its setup failed: one line says which);
128 + the signal's number when one stopped it before the run began.

Needs root (it makes a network namespace) and a build with -DNQ_BENCH=ON; the ROS 2
surfaces need ROS 2 Humble sourced and the workspace's install (docs/soak.md)."""
import argparse
import os
import signal
import sys
import threading
import time

import commands
import faults
import netns
import report
import surfaces
from figures import median, proc_figures
from netns import Namespace

HERE = os.path.dirname(os.path.abspath(__file__))
CANNOT = 3  # the exit status of a run that could not be made


def options(argv):
    p = argparse.ArgumentParser(prog="soak.py", description=__doc__.split("\n\n")[0])
    p.add_argument("--minutes", type=float, default=60.0, help="how long it runs (default 60)")
    p.add_argument("--surfaces", default="lib", help="comma-separated: " + ",".join(surfaces.SURFACES))
    p.add_argument("--faults", default=",".join(faults.KINDS),
                   help="comma-separated, or none: " + ",".join(faults.KINDS) + " (default all)")
    p.add_argument("--seed", type=int, default=1, help="seed of the fault schedule (default 1)")
    p.add_argument("--fault-period", type=float, default=15.0,
                   help="seconds between faults (default 15; 10 lets --minutes 3 make every kind)")
    p.add_argument("--sample-seconds", type=float, default=60.0,
                   help="seconds per row of figures (default 60; a short run wants 10)")
    p.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(HERE)), "build", "soak"),
                   help="build tree with -DNQ_BENCH=ON (default build/soak)")
    p.add_argument("--log", help="where the programs' standard error goes (default: discarded)")
    o = p.parse_args(argv)
    o.surfaces = [s for s in o.surfaces.split(",") if s]
    o.faults = [] if o.faults == "none" else [f for f in o.faults.split(",") if f]
    for s in o.surfaces:
        if s not in surfaces.SURFACES:
            p.error("unknown surface %s" % s)
    for f in o.faults:
        if f not in faults.KINDS:
            p.error("unknown fault %s" % f)
    if not o.surfaces or o.minutes <= 0 or o.fault_period <= 0 or o.sample_seconds <= 0:
        p.error("a surface, and positive minutes and periods, are needed")
    return o


def say(text):
    sys.stdout.write("soak: %s\n" % text)
    sys.stdout.flush()


def sample_rows(watched, schedule, started, o, end_event):
    """Every 2 s each process's /proc figures; every o.sample_seconds a row per process."""
    samples = {w.name: [] for w in watched}
    next_row = started + o.sample_seconds
    while True:
        now = time.monotonic()
        for w in watched:
            samples[w.name].append(proc_figures(w.pid()))
        if now >= next_row:
            for w in watched:
                got = [s for s in samples[w.name] if s is not None]
                row = {"t": now - started, "rss": median([s[0] for s in got]), "fds": median([s[1] for s in got]),
                       "threads": median([s[2] for s in got]), "restarts": schedule.restarts}
                if w.lines is not None:
                    row["every"], row["clean"], row["max"] = w.lines.take(schedule.clean)
                    row["counts"] = w.lines.last()
                w.rows.append(row)
                samples[w.name] = []
                say(report.row_text(w.name, row))
            next_row += o.sample_seconds
        if end_event.wait(2.0):
            return


def stop_all(watched):
    for w in watched:
        if w.proc is not None and w.proc.poll() is None:
            w.proc.send_signal(signal.SIGTERM)
    for w in watched:
        if w.proc is None:
            continue
        try:
            w.proc.wait(40)
        except Exception:
            w.proc.kill()
            w.proc.wait()
        if w.lines is not None:
            w.lines.thread.join(5)


def missing(o):
    """The line naming what this run needs and the machine lacks, or None: asked before
    anything is made, so that a fresh machine is told what to install and keeps nothing."""
    lacking = commands.missing_tools(netns.tools(o.faults))
    for s in o.surfaces:
        lacking = lacking or surfaces.missing(s, o.build)
    return lacking


def clean_up(steps):
    """Runs every step, each whatever the others did: what one cannot take back is said, and
    the rest is still removed."""
    for step in steps:
        try:
            step()
        except Exception as error:
            sys.stderr.write("soak: while removing what it made: %s\n" % error)


def main(argv):
    o = options(argv)
    if os.geteuid() != 0:
        return cannot("needs root, to make its network namespace")
    lacking = missing(o)
    if lacking:
        return cannot(lacking)
    # From here on a signal only asks to stop: the run ends, or a start under way gives up,
    # and what was made is removed; nothing is cut off halfway.
    end_event = threading.Event()
    signals = []

    def stop(signum, _frame):
        signals.append(signum)
        end_event.set()

    for sig in (signal.SIGINT, signal.SIGTERM):
        signal.signal(sig, stop)
    log = open(o.log, "a") if o.log else open(os.devnull, "w")
    net = Namespace()
    ctx, schedule = None, None
    try:
        net.make()
        ctx = surfaces.Context(o.build, net, log, say, end_event)
        for s in o.surfaces:
            if end_event.is_set():
                break
            surfaces.start(s, ctx)
        if end_event.is_set():
            raise commands.Interrupted("stopped before the run began")
        watched = ctx.watched
        say("%s: %d processes, %d controllers in %s, faults %s, seed %d, one every %g s, load %s" % (
            ",".join(o.surfaces), len(watched), len(ctx.sims), net.name, ",".join(o.faults) or "none", o.seed,
            o.fault_period, report.load_average()))
        schedule = faults.Schedule(o.faults, o.seed, o.fault_period, ctx.sims, net, say)
        started = time.monotonic()
        schedule.start()
        sampler = threading.Thread(target=sample_rows, args=(watched, schedule, started, o, end_event))
        sampler.start()
        end_event.wait(o.minutes * 60.0)
        end_event.set()
        sampler.join()
        schedule.stop()
    except commands.Interrupted as stopped:
        sys.stderr.write("soak: %s: %s\n" % (signal.Signals(signals[0]).name, stopped))
        return 128 + signals[0]
    except commands.Failed as error:
        return cannot(error)
    finally:
        # The sampler ends with the event, should anything have gone wrong while it ran.
        steps = [end_event.set] + ([schedule.stop] if schedule is not None else [])
        if ctx is not None:
            steps += [lambda: stop_all(ctx.watched), ctx.stop_background] + [sim.end for sim in ctx.sims]
            steps.append(ctx.remove_scratch)
        clean_up(steps + [net.remove, log.close])
    say("faults made: %s; load at the end %s" % (
        ", ".join("%s %d" % kv for kv in schedule.counts.items()) or "none", report.load_average()))
    failed = report.summary(o, watched, schedule.restarts, say)
    return 1 if failed else 0


def cannot(why):
    """Ends a run that could not be made, with one line saying why."""
    sys.stderr.write("soak: %s\n" % why)
    return CANNOT


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
