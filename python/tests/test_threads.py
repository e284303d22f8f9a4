"""One Arm shared by threads: each call gets its own answer, and a call racing
close() never reaches the connection that took over the closed one's number."""

import threading

import pytest
from arm_support import *  # noqa: F401,F403 (fixtures)
from arm_support import says

import nq
from nq import c

ROUNDS = 200


@says("An Arm may be shared between threads: calls whose answers could be mistaken run one at a time")
def test_two_threads_asking_one_arm_each_get_their_own_answer(arm):
    arm.set_digital_output(1, True)
    arm.set_digital_output(2, False)
    wrong = []

    def ask(channel, expected):
        for _ in range(ROUNDS):
            got = arm.digital_output(channel)
            if got != expected:
                wrong.append((channel, got))

    threads = [threading.Thread(target=ask, args=row) for row in ((1, 1), (2, 0))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert wrong == []


@says("`close()` waits for the calls other threads have under way")
def test_a_call_racing_close_never_reaches_the_next_connection(start_sim, monkeypatch):
    first, other = start_sim(), start_sim()
    real = c.Set_AO_State
    in_call = threading.Event()

    def slow(*args):
        # Widens the race: the number was read, the library not yet called.
        in_call.set()
        threading.Event().wait(0.005)
        return real(*args)

    monkeypatch.setattr(c, "Set_AO_State", slow)
    refused = []
    for _ in range(ROUNDS):
        a = nq.Arm("127.0.0.1", first.port)
        in_call.clear()

        def send():
            try:
                a.set_analog_output(1, 5, block=False)
            except nq.NqError as error:
                refused.append(error.status)

        sender = threading.Thread(target=send)
        sender.start()
        in_call.wait(5)
        a.close()
        b = nq.Arm("127.0.0.1", other.port)
        sender.join()
        b.close()
    with nq.Arm("127.0.0.1", other.port) as b:
        assert b.analog_output(1) == 0
    assert set(refused) <= {5}
