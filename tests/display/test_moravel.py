#!/usr/bin/env python3
"""Moravel on a real X display, driven by keypad and mouse like a user.

Each scenario gets a private Xvfb, buses and options folder
(tests/pysupport/moravel_testing).
Run one by name, all of them without arguments, or list them:

    test_moravel.py test_from_chooser_and_a_correct_row
    test_moravel.py --list

The program is $MORAVEL_PROGRAM when set (an installed copy, say), else the
built one that CTest names in $MORAVEL_BUILT_PROGRAM. With MORAVEL_SCREENSHOT
set to a PNG path (relative paths are taken from the project folder), the
first scenario saves the main window there while a drill is in progress.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.options import DEFAULT_OPTIONS  # noqa: E402
from moravel_testing.program import (FIRST_ROW, SECOND_ROW, choose, clock_label, main_window, start,  # noqa: E402
                                     start_test, time_left_of, wait_chooser_closed)
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402

PROJECT = os.environ.get("MORAVEL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


def scenario_test_from_chooser_and_a_correct_row(session):
    moravel = start(session, first_use=True)
    choose(moravel, "测试")
    wait_for("the first row", lambda: moravel.targets() == FIRST_ROW)
    assert moravel.is_focused(moravel.box("输入 1"))
    for text in ("击键数:0", "正确率:0%"):
        moravel.wait_label(text)
    # A test of the stored 600 s; the first second may already have passed.
    time_left = time_left_of(moravel)
    assert 590 <= time_left <= 600, time_left
    assert moravel.find("alert", "输入错误") is None, "the error flag shows at the start"
    # A first drill writes the default options.
    assert moravel.options() == DEFAULT_OPTIONS, moravel.options()

    moravel.type_on_keypad("".join(target + "\n" for target in FIRST_ROW))
    # Each entry counts its keys but the first, plus Enter.
    moravel.wait_label("击键数:9")
    moravel.wait_label("正确率:100%")
    wait_for("the second row", lambda: moravel.targets() == SECOND_ROW)
    assert moravel.entries() == [""] * 5
    assert moravel.is_focused(moravel.box("输入 1"))
    speed = moravel.label_text("击键速度:")
    assert re.fullmatch(r"击键速度:[1-9]\d*/分", speed), speed
    # The drill clock runs.
    wait_for("the time left to go down", lambda: time_left_of(moravel) < time_left, timeout=3)

    shot = os.environ.get("MORAVEL_SCREENSHOT")
    if shot:
        moravel.type_on_keypad("83\n56\n3")
        wait_for("a started entry", lambda: moravel.entries()[2] == "3")
        moravel.wait_label("击键数:13")
        moravel.screenshot(main_window(moravel), os.path.join(PROJECT, shot))


def scenario_wrong_entry_raises_the_flag(session):
    moravel = start_test(session, tmDelay="1500")
    assert moravel.targets() == FIRST_ROW
    assert moravel.find("alert", "输入错误") is None

    moravel.type_on_keypad("1\n")
    raised = time.monotonic()
    moravel.wait("the error flag", "alert", "输入错误", timeout=2)
    wait_for("the flag to go", lambda: moravel.find("alert", "输入错误") is None, timeout=5)
    shown = time.monotonic() - raised
    assert 1.0 <= shown <= 4.0, f"the flag showed for {shown:.2f} s, set to 1.5 s"
    moravel.wait_label("正确率:0%")
    moravel.wait_label("击键数:1")
    assert moravel.targets() == [""] + FIRST_ROW[1:]
    assert moravel.entries() == [""] * 5
    assert moravel.is_focused(moravel.box("输入 2"))

    moravel.type_on_keypad(FIRST_ROW[1] + "\n")
    moravel.wait_label("正确率:50%")


def scenario_short_test_ends_in_result_window(session):
    # Options are reloaded at every drill start, so a stored length of 3 s
    # makes a short test.
    moravel = start(session, tmTest="3")
    choose(moravel, "测试", closes=False)
    started = time.monotonic()
    wait_chooser_closed(moravel)
    wait_for("the first row", lambda: moravel.targets() == FIRST_ROW)
    moravel.type_on_keypad(FIRST_ROW[0] + "\n")
    moravel.wait_label("正确率:100%")

    result = moravel.wait("the result window", "dialog", "测试结果", timeout=8)
    ended = time.monotonic() - started
    assert 2.5 <= ended <= 6, f"a 3 s test ended after {ended:.1f} s"
    speed = moravel.label_text("速度: ", root=result)
    # Two counted keys in at least three seconds: at most 40 a minute.
    assert re.fullmatch(r"速度: (40|[1-3]\d|[1-9])/分", speed), speed
    moravel.wait_label("正确率: 100%", root=result)
    moravel.wait_label("时间: 3秒", root=result)
    moravel.wait_label("击键速度太慢了,赶快练吧!", root=result)
    moravel.wait_label("剩余时间:0 秒")

    session.close_window("测试结果")
    wait_for("the result window to close", lambda: moravel.find("dialog", "测试结果") is None)
    assert moravel.process.poll() is None, "closing the result window ended the program"
    # The drill stays ended: no new drill, no second result, while the
    # clock, the program's other one-second timer, shows two new seconds
    # (a whole second of the program's own time between them).
    clock = clock_label(moravel, main_window(moravel))
    shown = set()
    wait_for("two ticks of the clock", lambda: shown.add(clock.name) or len(shown) > 2, timeout=5)
    assert moravel.find("dialog", "测试结果") is None
    assert moravel.label_text("剩余时间:") == "剩余时间:0 秒"


def scenario_number_format_from_options_dialog(session):
    moravel = start_test(session, first_use=True)
    assert moravel.targets() == FIRST_ROW

    moravel.click(moravel.find("push button", "选项", root=main_window(moravel)))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    halves = moravel.find("radio button", "全部数字只带.5小数点", root=options)
    moravel.click(halves)
    wait_for("the halves format selected", lambda: moravel.is_checked(halves))
    moravel.click(moravel.find("push button", "确定", root=options))

    wait_for("the options dialog to close", lambda: moravel.find("dialog", "选项设置") is None)
    choose(moravel, "测试")
    # The drill goes on drawing from where the first row stopped, as halves.
    wait_for("a row of halves", lambda: moravel.targets() == [t + ".5" for t in SECOND_ROW])
    assert moravel.options() == dict(DEFAULT_OPTIONS, dataOT="4"), moravel.options()


def scenario_exit_from_chooser(session):
    moravel = start(session, first_use=True)
    choose(moravel, "退出", closes=False)
    assert moravel.wait_exit(timeout=5) == 0
    written = [os.path.join(d, f) for d, _, files in os.walk(moravel.config_home) for f in files]
    assert written == [], f"Exit wrote {written}"


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}


if __name__ == "__main__":
    main(SCENARIOS, __file__)
