#!/usr/bin/env python3
"""What assistive technology finds on the accessibility bus: the main window
as a window a screen reader follows the focus in, the chooser's prompt and
the result window's figures in their descriptions, the spoken notification
of a wrong entry, and the options' units tied to their boxes.

    test_assistive.py main_window_is_an_active_window
    test_assistive.py --list
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.program import (FIRST_ROW, NUM_LOCK_HINT, choose, main_window, start, start_test,  # noqa: E402
                                     wait_chooser_closed)
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.xsession import switch_num_lock_off  # noqa: E402


def roles_below(moravel, root):
    return [node.getRoleName() for node in moravel.nodes(root) if node is not root]


def scenario_main_window_is_an_active_window(session):
    moravel = start_test(session, first_use=True)
    window = main_window(moravel)
    atspi = session.atspi
    wait_for("the main window active", lambda: window.getState().contains(atspi.STATE_ACTIVE))
    # A reader takes an inner frame or filler for the window, inactive.
    inner = roles_below(moravel, window)
    assert "frame" not in inner and "filler" not in inner, inner
    assert inner.count("panel") == 3, inner
    for n in range(1, 6):
        target = moravel.box(f"目标 {n}")
        state = target.getState()
        assert state.contains(atspi.STATE_READ_ONLY) and state.contains(atspi.STATE_FOCUSABLE), n
        assert not moravel.box(f"输入 {n}").getState().contains(atspi.STATE_READ_ONLY), n


def scenario_wrong_entry_is_a_notification(session):
    moravel = start_test(session, tmDelay="100")
    assert moravel.find("notification", showing=False) is None, "a notification before anything happened"
    moravel.type_on_keypad("1\n")  # wrong: the target is 49
    # It stays after the flag comes down, so a reader that looks late still
    # finds what it said.
    wait_for("the focus in box 2", lambda: moravel.is_focused(moravel.box("输入 2")), timeout=3)
    note = moravel.wait("the notification", "notification", "输入错误", timeout=3)
    assert moravel.find("alert", "输入错误") is None, "the flag is still up"
    assert moravel.extents(note)[2:] == (0, 0), moravel.extents(note)


def scenario_chooser_says_its_prompt(session):
    moravel = start(session, first_use=True)
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    assert chooser.get_description() == "请选择:", chooser.get_description()
    choose(moravel, "退出", closes=False)
    moravel.wait_exit()


def scenario_result_window_describes_itself(session):
    moravel = start(session, tmTest="3")
    choose(moravel, "测试")
    wait_chooser_closed(moravel)
    wait_for("the first row", lambda: moravel.targets() == FIRST_ROW)
    moravel.type_on_keypad(FIRST_ROW[0] + "\n")
    result = moravel.wait("the result window", "dialog", "测试结果", timeout=8)
    lines = result.get_description().split("，")
    assert len(lines) == 4, lines
    speed = moravel.label_text("速度: ", root=result)
    assert lines == [speed, "正确率: 100%", "时间: 3秒", "击键速度太慢了,赶快练吧!"], lines


def scenario_units_are_tied_to_their_boxes(session):
    moravel = start_test(session, first_use=True)
    moravel.click(moravel.find("push button", "选项"))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    atspi = session.atspi
    for box_name, labels in (("测试时间", ["测试时间", "秒"]), ("显示出错信息的延迟时间", ["显示出错信息的延迟时间", "毫秒"])):
        box = moravel.find("text", box_name, root=options)
        assert box is not None, box_name
        told = sorted(relation.getTarget(i).name for relation in box.getRelationSet()
                      if relation.getRelationType() == atspi.RELATION_LABELLED_BY
                      for i in range(relation.getNTargets()))
        # Qt names the group box too.
        assert set(labels) <= set(told), (box_name, told)


def scenario_numlock_hint_is_a_notification(session):
    moravel = start_test(session, first_use=True)
    switch_num_lock_off(session)
    moravel.type_on_keypad("1")  # End, with NumLock off
    moravel.wait("the hint spoken", "notification", pattern=NUM_LOCK_HINT, timeout=3)
    moravel.wait("the hint on screen", "alert", pattern=NUM_LOCK_HINT, timeout=3)


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
