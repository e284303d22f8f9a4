"""The soak's own checks: the network it takes, and what its verdict calls a pass."""
import json
import os
import subprocess
import threading
import types

import pytest

import netns
import report
import ros_distribution
import ros_surfaces
import tally


def test_soaks_started_together_take_different_subnets(tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    # Neither has added its address yet, so `ip addr` shows neither: only the reservation tells them apart.
    first, first_lock = netns.reserve_subnet("")
    second, second_lock = netns.reserve_subnet("")
    assert first != second
    os.close(first_lock)
    # Given back when the first namespace goes.
    again, again_lock = netns.reserve_subnet("")
    assert again == first
    # An address some other interface has is skipped.
    other, other_lock = netns.reserve_subnet(" inet 10.231.%d.1/24 inet 10.231.%d.1/24" % (first + 2, first + 3))
    assert other not in (first, second, first + 2, first + 3)
    for fd in (second_lock, again_lock, other_lock):
        os.close(fd)


def test_a_load_that_got_no_goal_through_fails():
    ran = {"lost": 0, "requests": {"sent": 0, "ok": 0, "aborted": {}}}
    nothing = dict(ran, goals={"sent": 0, "ok": 0, "aborted": {}})
    refused = dict(ran, goals={"sent": 40, "ok": 0, "aborted": {"1001": 40}})
    served = dict(ran, goals={"sent": 40, "ok": 1, "aborted": {"1001": 39}})
    assert "no goal succeeded" in report.verdict({"counts": nothing})
    assert "no goal succeeded" in report.verdict({"counts": refused})
    assert report.verdict({"counts": served}) == []


@pytest.mark.parametrize("kind, counts, reason", [
    ("gripper", {"sent": 30, "ok": 0, "aborted": {"succeeded, stalled short of its target": 30}},
     "no gripper goals succeeded"),
    ("outputs", {"sent": 30, "ok": 0, "aborted": {"controller_io status 1": 30}}, "no output commands succeeded"),
    ("outputs", {"sent": 30, "ok": 29, "aborted": {"": 1}}, "1 outputs aborted naming no cause"),
    ("gripper", {"sent": 30, "ok": 29, "aborted": {"": 1}}, "1 gripper aborted naming no cause"),
])
def test_what_a_load_sends_beside_its_goals_is_judged_as_its_goals(kind, counts, reason):
    served = {"lost": 0, "requests": {"sent": 0, "ok": 0, "aborted": {}},
              "goals": {"sent": 40, "ok": 40, "aborted": {}}}
    assert report.verdict({"counts": dict(served, **{kind: dict(counts, lost=0)})}) == [reason]
    # A load that does not send them is not asked for them.
    assert report.verdict({"counts": served}) == []


def test_calls_under_way_at_the_end_are_lost_by_their_kind(capsys):
    t = tally.Tally(["gripper", "outputs"])
    t.end("outputs", t.begin("outputs"))
    t.begin("outputs")
    t.lose(t.begin("gripper"))
    stop = threading.Event()
    stop.set()
    assert tally.report_until(t, stop, settle_s=0.0) == 2
    last = json.loads(capsys.readouterr().out.splitlines()[-1])
    assert (last["lost"], last["outputs"]["lost"], last["gripper"]["lost"], last["goals"]["lost"]) == (2, 1, 1, 0)
    assert (last["outputs"]["sent"], last["outputs"]["ok"]) == (2, 1)


def test_the_run_begins_once_the_launch_spawned_its_controllers(tmp_path):
    spawner = tmp_path / "spawner"
    # A spawner ends once its controller is active; until then a fault would leave it inactive.
    spawner.write_text("#!/bin/sh\nsleep 1\ntouch \"$0.$1\"\n")
    spawner.chmod(0o755)
    launch = subprocess.Popen(["/bin/sh", "-c", "sleep 0.3; %s a & %s b & exec sleep 60" % (spawner, spawner)])
    try:
        ros_surfaces._spawned(types.SimpleNamespace(stopping=threading.Event()), launch)
        assert sorted(p.name for p in tmp_path.glob("spawner.*")) == ["spawner.a", "spawner.b"]
        assert launch.poll() is None
    finally:
        launch.kill()
        launch.wait()


@pytest.mark.parametrize("packages, manager, controllers, deactivates", [
    # Humble's ros2_controllers has the GPIO command controller in later releases, but no parallel gripper:
    # the launch makes Humble's controllers there.
    (["gpio_controllers"], "2.54.0", "humble", False),
    (["gpio_controllers", "parallel_gripper_controller"], "4.46.0", "jazzy", True),
], ids=["humble", "jazzy"])
def test_the_installed_distribution_chooses_the_controllers(tmp_path, monkeypatch, packages, manager, controllers,
                                                           deactivates):
    index = tmp_path / "share" / "ament_index" / "resource_index" / "packages"
    index.mkdir(parents=True)
    for package in packages + ["controller_manager"]:
        (index / package).touch()
    (tmp_path / "share" / "controller_manager").mkdir()
    (tmp_path / "share" / "controller_manager" / "package.xml").write_text(
        "<package><name>controller_manager</name><version>%s</version></package>" % manager)
    monkeypatch.setenv("AMENT_PREFIX_PATH", os.pathsep.join([str(tmp_path / "none"), str(tmp_path)]))
    assert ros_distribution.installed_controllers().name == controllers
    assert ros_distribution.manager_deactivates_failed() == deactivates
