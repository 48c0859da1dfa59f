#!/usr/bin/env python3
"""The error flag on a real X display: it is announced on the accessibility
bus when a wrong entry is confirmed with real keys, keys typed while it is
up stay in the box being checked, and each entry box says which target it
belongs to.

    test_flag.py flag_is_announced_as_an_alert
    test_flag.py --list
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.program import FIRST_ROW, SECOND_ROW, start_test  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402


class ShowingEvents:
    """Records the accessibility bus's showing changes, as a screen reader
    listening for alerts hears them."""

    KIND = "object:state-changed:showing"

    def __init__(self):
        import gi

        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib

        self._context = GLib.MainContext.default()
        self.heard = []  # (role, name, showing) in the order heard
        self._listener = Atspi.EventListener.new(self._hear)
        self._listener.register(self.KIND)

    def _hear(self, event):
        source = event.source
        self.heard.append((source.get_role_name(), source.get_name(), bool(event.detail1)))

    def pump(self):
        while self._context.iteration(False):
            pass

    def wait(self, what, heard, timeout=5.0):
        def check():
            self.pump()
            return heard in self.heard

        wait_for(what, check, timeout=timeout)

    def close(self):
        self._listener.deregister(self.KIND)


def scenario_flag_is_announced_as_an_alert(session):
    # Listen before the program starts, so that it knows from the start that
    # someone listens for these events.
    events = ShowingEvents()
    try:
        moravel = start_test(session, tmDelay="1500")
        assert moravel.targets() == FIRST_ROW
        alert = moravel.find("alert", "输入错误", showing=False)
        assert alert is not None, "the error flag is not an alert"
        assert not moravel.is_showing(alert)
        events.pump()
        assert ("alert", "输入错误", True) not in events.heard, events.heard

        moravel.type_on_keypad("1\n")
        events.wait("the alert to be announced", ("alert", "输入错误", True), timeout=3)
        moravel.wait("the flag on screen", "alert", "输入错误", timeout=2)
        events.wait("the alert to be withdrawn", ("alert", "输入错误", False), timeout=6)
        moravel.wait_label("正确率:0%")
    finally:
        events.close()


def scenario_keys_while_the_flag_is_up_stay_in_the_checked_box(session):
    moravel = start_test(session, tmDelay="2000")
    assert moravel.targets() == FIRST_ROW
    # Nodes found beforehand: each look below is then one quick call, and the
    # flag's time is measured from well before it ends.
    first, second, third = (moravel.box(f"输入 {n}") for n in range(1, 4))
    moravel.type_on_keypad("1")
    wait_for("the 1 in the first box", lambda: moravel.entries()[0] == "1", timeout=2)

    alert = moravel.find("alert", "输入错误", showing=False)
    sending = time.monotonic()
    moravel.type_on_keypad("\n")  # wrong: the target is 49
    entered = time.monotonic()
    wait_for("the flag on screen", lambda: moravel.is_showing(alert), timeout=0.6, interval=0.01)
    shown = time.monotonic()
    # The next keys go at set moments of the flag's 2 s, 0.6 s and 1 s after
    # the Enter: these pauses only pace them; the checks below decide.
    time.sleep(max(0.0, entered + 0.6 - time.monotonic()))
    moravel.type_on_keypad("\n")  # checks the wrong entry again
    time.sleep(max(0.0, entered + 1.0 - time.monotonic()))
    moravel.type_on_keypad("4")  # the next target, typed too soon
    typed = time.monotonic() - entered
    assert moravel.is_focused(first), f"the focus left the box being checked by {typed:.2f} s"
    assert moravel.is_showing(alert), f"the flag was down by {typed:.2f} s"
    # Only while the flag is up can the box read 14 (it is emptied with the
    # flag): the wait may last as long as the flag's time.
    wait_for("the 4 in the first box", lambda: moravel.text(first) == "14",
             timeout=max(0.5, entered + 2.0 - time.monotonic()), interval=0.01)
    assert moravel.text(third) == ""
    assert moravel.is_showing(alert), f"the flag was down by {time.monotonic() - entered:.2f} s"

    wait_for("the flag to go", lambda: not moravel.is_showing(alert), timeout=4, interval=0.01)
    down = time.monotonic()
    print(f"the flag was up {shown - sending:.2f}-{down - sending:.2f} s after the first Enter was sent")
    # Its wait began after the Enter was sent and before the flag was seen;
    # not 2.6 s, as a wait from the second Enter would make it.
    assert down - sending >= 1.95, f"the flag was down {down - sending:.2f} s after the first Enter was sent"
    assert down - shown <= 2.4, f"the flag was seen up for {down - shown:.2f} s, set to 2 s"
    wait_for("the focus in the second box", lambda: moravel.is_focused(second), timeout=1)
    assert moravel.entries() == [""] * 5, moravel.entries()
    assert moravel.targets() == [""] + FIRST_ROW[1:], moravel.targets()
    moravel.wait_label("正确率:0%")  # two checks, both wrong
    moravel.wait_label("击键数:3")  # the two Enter keys and the 4


def scenario_right_entries_while_the_flag_is_up_end_at_once(session):
    moravel = start_test(session, tmDelay="3000")
    assert moravel.targets() == FIRST_ROW
    second, third, fourth, fifth = (moravel.box(f"输入 {n}") for n in range(2, 6))
    alert = moravel.find("alert", "输入错误", showing=False)
    moravel.type_on_keypad("1\n")  # wrong: the target is 49
    wait_for("the flag on screen", lambda: moravel.is_showing(alert), timeout=1, interval=0.01)

    moravel.click(third)
    wait_for("the focus in the third box", lambda: moravel.is_focused(third), timeout=1, interval=0.01)
    moravel.type_on_keypad(FIRST_ROW[2] + "\n")
    wait_for("the third pair emptied", lambda: moravel.targets()[2] == "", timeout=1, interval=0.01)
    wait_for("the focus in the fourth box", lambda: moravel.is_focused(fourth), timeout=1, interval=0.01)
    moravel.type_on_keypad(FIRST_ROW[3] + "\n")
    wait_for("the fourth pair emptied", lambda: moravel.targets()[3] == "", timeout=1, interval=0.01)
    wait_for("the focus in the fifth box", lambda: moravel.is_focused(fifth), timeout=1, interval=0.01)
    assert moravel.is_showing(alert), "the flag came down before its time"
    assert moravel.entries() == ["1", "", "", "", ""], moravel.entries()
    assert moravel.targets() == [FIRST_ROW[0], FIRST_ROW[1], "", "", FIRST_ROW[4]], moravel.targets()

    wait_for("the flag to go", lambda: not moravel.is_showing(alert), timeout=4, interval=0.01)
    wait_for("the focus in the second box", lambda: moravel.is_focused(second), timeout=1)
    assert moravel.entries() == [""] * 5, moravel.entries()
    assert moravel.targets() == ["", FIRST_ROW[1], "", "", FIRST_ROW[4]], moravel.targets()
    moravel.wait_label("正确率:66%")  # three checks, one wrong


def scenario_entry_boxes_name_their_targets(session):
    moravel = start_test(session, tmDelay="100")
    entries = [moravel.box(f"输入 {n}") for n in range(1, 6)]
    for n in range(1, 6):
        assert moravel.box(f"目标 {n}") is not None

    def told(n):
        """The start of entry box n's description, up to the figures."""
        return entries[n - 1].get_description().split("，剩余时间:")[0]

    # The keys typed, then what each box says of its target; every
    # description goes on with the figures shown.
    steps = [
        ("", ["目标 49", "目标 4", "目标 86", "目标 44", "目标 12"]),
        ("49\n", ["目标已空", "目标 4", "目标 86", "目标 44", "目标 12"]),
        ("5\n", ["输入错误。目标已空", "输入错误。目标已空", "输入错误。目标 86", "输入错误。目标 44", "输入错误。目标 12"]),
        ("86\n", ["目标已空", "目标已空", "目标已空", "目标 44", "目标 12"]),
        ("44\n12\n", [f"新的一行。目标 {n}" for n in SECOND_ROW]),
    ]
    for keys, expected in steps:
        if keys:
            moravel.type_on_keypad(keys)
        wait_for(f"the descriptions after {keys!r}", lambda: [told(n) for n in range(1, 6)] == expected, timeout=5)
    focused = next(n for n in range(1, 6) if moravel.is_focused(entries[n - 1]))
    assert focused == 1, focused
    figures = entries[0].get_description().split("，")[1:]
    assert [f.split(":")[0] for f in figures] == ["剩余时间", "击键速度", "正确率", "击键数"], figures
    assert figures[2:] == ["正确率:80%", "击键数:9"], figures


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
