#!/usr/bin/env python3
"""The error flag and the entry boxes as assistive technology meets them, on
a real X display: the flag is announced on the accessibility bus when a
wrong entry is confirmed with real keys, and each entry box says which
target it belongs to.

    test_flag.py flag_is_announced_as_an_alert
    test_flag.py --list
"""

import os
import sys

from harness import run_scenarios, wait_for
from test_moravel import FIRST_ROW, PROGRAM, start_test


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


def scenario_entry_boxes_name_their_targets(session):
    moravel = start_test(session)
    for n in range(1, 6):
        entry = moravel.box(f"输入 {n}")
        assert entry.get_description() == f"对应目标 {n}", (n, entry.get_description())
        assert moravel.box(f"目标 {n}") is not None


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    if sys.argv[1:] != ["--list"] and not PROGRAM:
        sys.exit("set MORAVEL_PROGRAM to the program to test")
    sys.exit(run_scenarios(SCENARIOS, sys.argv[1:], os.path.abspath(__file__)))
