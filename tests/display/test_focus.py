#!/usr/bin/env python3
"""The focus seen from the screen's pixels: an entry or target box with the
focus has a ring in the palette's highlight along its edges, and is drawn as
before once the focus leaves; the options dialog's 确定 shows its focus from
the first showing, as after a key has moved the focus. In the light look and
under GTK's dark theme.

    test_focus.py focus_is_drawn_light
    test_focus.py --list
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.pictures import grab  # noqa: E402
from moravel_testing.program import DARK, FIRST_ROW, choose, start, wait_chooser_closed  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402


def picture(session, moravel, node):
    x, y, width, height = moravel.extents(node)
    return grab(session.env["DISPLAY"], x, y, width, height), width, height


def top_edge(rgb, width):
    """The pixels of the box's top row, between its corners."""
    return {tuple(rgb[3 * i:3 * i + 3]) for i in range(4, width - 4)}


def settled(session, moravel, node):
    """The picture once two grabs in a row agree (a repaint may be under way)."""
    last = [None]

    def same():
        now = picture(session, moravel, node)
        agreed = now == last[0]
        last[0] = now
        return now if agreed else None

    return wait_for("a settled picture", same, timeout=5, interval=0.2)


def check_boxes(session, env):
    moravel = start(session, env=env, first_use=True)
    choose(moravel, "测试")
    wait_chooser_closed(moravel)
    wait_for("a row of targets", lambda: moravel.targets() == FIRST_ROW)
    for name, other in (("输入 2", "输入 1"), ("目标 2", "输入 1")):
        box, away = moravel.box(name), moravel.box(other)
        before, width, _ = settled(session, moravel, box)
        moravel.click(box)
        wait_for(f"the focus in {name}", lambda: moravel.is_focused(box), timeout=3)
        focused, _, _ = settled(session, moravel, box)
        ring = top_edge(focused, width)
        assert len(ring) == 1 and ring != top_edge(before, width), (name, ring, top_edge(before, width))
        moravel.click(away)
        wait_for(f"the focus out of {name}", lambda: moravel.is_focused(away), timeout=3)
        after, _, _ = settled(session, moravel, box)
        assert after == before, f"{name} unfocused is drawn otherwise than before it had the focus"

    moravel.click(moravel.find("push button", "选项"))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    confirm = moravel.find("push button", "确定", root=options)
    wait_for("确定 focused", lambda: moravel.is_focused(confirm), timeout=3)
    first, _, _ = settled(session, moravel, confirm)
    moravel.keys("Tab")
    wait_for("the focus off 确定", lambda: not moravel.is_focused(confirm), timeout=3)
    unfocused, _, _ = settled(session, moravel, confirm)
    moravel.keys("shift+Tab")
    wait_for("the focus back on 确定", lambda: moravel.is_focused(confirm), timeout=3)
    by_key, _, _ = settled(session, moravel, confirm)
    assert first == by_key, "确定 at the first showing is drawn otherwise than focused by a key"
    assert first != unfocused, "确定 focused is drawn as unfocused"


def scenario_focus_is_drawn_light(session):
    check_boxes(session, {})


def scenario_focus_is_drawn_dark(session):
    check_boxes(session, DARK)


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
