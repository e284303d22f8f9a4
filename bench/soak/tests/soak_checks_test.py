"""The soak's own checks: the network it takes, and what its verdict calls a pass."""
import os

import netns
import report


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
