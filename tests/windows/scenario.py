#!/usr/bin/env python3
"""moravel.exe under Wine on a private Xvfb, driven with real X input.

Wine offers no accessibility bus, so the program is read from its windows'
pixels, from the registry of the scratch prefix (`wine reg query`) and from
the targets it draws, which the helper targets.exe prints from the same
seed. Clicks go to the places the form descriptions give the controls.

One scenario, in the order a person would meet the windows:
  1. a fresh account: the chooser; 测试 picked; the first drill start writes
     the six defaults to the registry;
  2. options changed in the registry by another program (reg add): a test
     started from its button reads them; a row typed on the keypad is
     scored right (no flag, a new row drawn), a wrong entry raises the red
     flag; the test ends in the result window;
  3. the options dialog writes back what it shows, the About box and the
     time dialog open and close, 退出 ends the program;
  4. the registry holds the options afterwards.
A picture of every window (scale 1) goes to $MORAVEL_SHOTS.

Environment: MORAVEL_EXE, MORAVEL_TARGETS_EXE, MORAVEL_WINE, WINEPREFIX
(set by CTest).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.options import DEFAULT_OPTIONS, SHORT_REGISTRY_KEY, stored  # noqa: E402
from moravel_testing.pictures import red_pixels  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.wine import (WINE, area, as_stored, click, keypad, on_indicator, quiet, registry,  # noqa: E402
                                  row_area, shot, store_options, type_right_row, wine, wine_env, window_of)
from moravel_testing.xsession import Session  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
TARGETS_EXE = os.environ["MORAVEL_TARGETS_EXE"]


def open_and_close(session, main, button, name, closer, picture):
    """Opens a dialog with a button of the main window, takes its picture and
    closes it with the button closer."""
    click(session, main, forms.main_buttons()[button])
    dialog = window_of(session, name)
    shot(session, dialog, picture)
    click(session, dialog, forms.rect(name, closer))
    window_of(session, name, present=False)


def targets(session, count):
    lines = wine(session, TARGETS_EXE, "1", str(count)).stdout.decode().split()
    assert len(lines) == count, lines
    return lines


def scenario(session):
    # Programs of the prefix that run on another display (an earlier test's)
    # would take this one's windows: wait until the prefix's Wine has ended.
    quiet(session)
    wine(session, "reg", "delete", SHORT_REGISTRY_KEY, "/f", check=False)
    assert registry(session) == {}, registry(session)
    drawn = targets(session, 20)
    test_choice = on_indicator(forms.rect("chooser", "rbTest"))

    program = session.spawn("moravel", [WINE, EXE], wine_env(session))
    chooser = window_of(session, "chooser", timeout=60)
    shot(session, chooser, "chooser")
    click(session, chooser, test_choice)
    window_of(session, "chooser", present=False)
    main = window_of(session, "main")

    # 1. The first drill start wrote the defaults, isFirstUse last.
    wait_for("the defaults in the registry", lambda: registry(session) == as_stored(DEFAULT_OPTIONS))

    # 2. Options stored by another program, read at the next drill start.
    store_options(session, {"tmDelay": "3000", "tmTest": "12"})
    row = area(session, main, row_area())
    click(session, main, forms.main_buttons()["测试"])
    # The first test drew targets 0-4, this one 5-9.
    wait_for("the next test's row", lambda: area(session, main, row_area()) != row)
    shot(session, window_of(session, "main"), "main")
    row = area(session, main, row_area())
    type_right_row(session, main, drawn[5:10])
    wait_for("a new row", lambda: area(session, main, row_area()) != row)
    shot(session, main, "main-new-row")

    keypad(session, main, drawn[10] + "9\n")  # one digit too many
    flag = forms.rect("main", "stFlagError")
    wait_for("the error flag", lambda: red_pixels(area(session, main, flag)) > 200, timeout=2)
    shot(session, main, "main-flag")

    result = window_of(session, "result", timeout=20)
    shot(session, result, "result")
    session.close_window("测试结果")
    window_of(session, "result", present=False)

    # 3. The options dialog writes back what it shows.
    click(session, main, forms.main_buttons()["选项"])
    options = window_of(session, "options")
    shot(session, options, "options")
    click(session, options, forms.rect("options", "btnConfirm"))
    chooser = window_of(session, "chooser")
    click(session, chooser, test_choice)
    window_of(session, "chooser", present=False)

    open_and_close(session, main, "关于", "about", "OKButton", "about")
    open_and_close(session, main, "练习", "time", "btnConfirm", "time")

    click(session, main, forms.main_buttons()["退出"])
    wait_for("the program to end", lambda: program.poll() is not None, timeout=20)

    # 4. The options afterwards, as the registry holds them.
    assert registry(session) == as_stored(stored(tmDelay="3000", tmTest="12")), registry(session)


def main():
    def run():
        with Session() as session:
            try:
                scenario(session)
            except BaseException:
                print(f"--- Wine's output:\n{session.log('moravel')}", file=sys.stderr)
                raise

    return run_test(run)


if __name__ == "__main__":
    sys.exit(main())
