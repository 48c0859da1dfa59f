#!/usr/bin/env python3
"""The focus seen from the screen's pixels: an entry or target box with the
focus has a ring in the palette's highlight along its edges, and is drawn as
before once the focus leaves; the chooser's contact links, reached by Tab,
show a ring that stands out from the chooser's fill and leave no trace once
Tab moves on; the options dialog's 确定 shows its focus from the first
showing, as after a key has moved the focus. Each ring stands out (3:1) from
what it is drawn on. In the light look, under GTK's dark theme, and under a
high-contrast palette (Windows' High Contrast Black colours, as a KDE colour
scheme that Qt's own KDE desktop support reads).

    test_focus.py focus_is_drawn_light
    test_focus.py --list
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.contrast import contrast  # noqa: E402
from moravel_testing.pictures import grab  # noqa: E402
from moravel_testing.program import DARK, FIRST_ROW, choose, start, wait_chooser_closed  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for, wait_steady  # noqa: E402

# Window, text, buttons and boxes black and white, the selection cyan, links yellow.
HIGH_CONTRAST_SCHEME = """\
[Colors:Window]
BackgroundNormal=0,0,0
ForegroundNormal=255,255,255

[Colors:View]
BackgroundNormal=0,0,0
ForegroundNormal=255,255,255
ForegroundLink=255,255,0

[Colors:Button]
BackgroundNormal=0,0,0
ForegroundNormal=255,255,255

[Colors:Selection]
BackgroundNormal=26,235,255
ForegroundNormal=0,0,0
"""


def high_contrast(session):
    """The program's environment for a KDE session with the high-contrast scheme."""
    kde_home = os.path.join(session.folder, "kde")
    os.makedirs(kde_home)
    with open(os.path.join(kde_home, "kdeglobals"), "w") as f:
        f.write(HIGH_CONTRAST_SCHEME)
    return {"QT_QPA_PLATFORMTHEME": "kde", "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
            "KDE_SESSION_VERSION": "5", "KDEHOME": kde_home, "XDG_CONFIG_DIRS": kde_home}


def picture(session, moravel, node):
    x, y, width, height = moravel.extents(node)
    return grab(session.env["DISPLAY"], x, y, width, height), width, height


def top_edge(rgb, width):
    """The pixels of the box's top row, between its corners."""
    return {tuple(rgb[3 * i:3 * i + 3]) for i in range(4, width - 4)}


def settled(session, moravel, node):
    """The picture once two grabs in a row agree (a repaint may be under way)."""
    return wait_steady("a settled picture", lambda: picture(session, moravel, node), 0.2, timeout=5)


def around(session, moravel, node, margin=6):
    """The picture of the node and a margin around it, once settled."""
    x, y, width, height = moravel.extents(node)
    box = (x - margin, y - margin, width + 2 * margin, height + 2 * margin)
    return wait_steady("a settled picture", lambda: grab(session.env["DISPLAY"], *box), 0.2, timeout=5)


def check_links(session, moravel):
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    first = moravel.find("radio button", "测试", root=chooser)
    wait_for("测试 focused", lambda: moravel.is_focused(first), timeout=3)
    links = [moravel.find("link", pattern=prefix + ".*", root=chooser) for prefix in ("Email: ", "网址: ")]
    assert all(links), links
    before = [around(session, moravel, link) for link in links]
    for link, unfocused in zip(links, before):
        moravel.keys("Tab")
        wait_for(f"the focus on {link.name}", lambda: moravel.is_focused(link), timeout=3)
        focused = around(session, moravel, link)
        changed = [focused[i:i + 3] for i in range(0, len(focused), 3) if focused[i:i + 3] != unfocused[i:i + 3]]
        ring = max(set(changed), key=changed.count) if changed else None
        fill = unfocused[:3]  # the chooser's surface, outside the link
        # Two pixels thick around the text: far more than a stray pixel.
        assert len(changed) >= 4 * len(link.name), (link.name, len(changed))
        assert contrast(ring, fill) >= 3, (link.name, ring, fill)
    moravel.keys("Tab")
    wait_for("the focus back on 测试", lambda: moravel.is_focused(first), timeout=3)
    assert [around(session, moravel, link) for link in links] == before, "a link is drawn otherwise after its focus"


def check_boxes(session, env):
    moravel = start(session, env=env, first_use=True)
    check_links(session, moravel)
    choose(moravel, "测试")
    wait_chooser_closed(moravel)
    wait_for("a row of targets", lambda: moravel.targets() == FIRST_ROW)
    for name, other in (("输入 2", "输入 1"), ("目标 2", "输入 1")):
        box, away = moravel.box(name), moravel.box(other)
        before, width, _ = settled(session, moravel, box)
        moravel.click(box)
        wait_for(f"the focus in {name}", lambda: moravel.is_focused(box), timeout=3)
        focused, _, _ = settled(session, moravel, box)
        ring, unfocused = top_edge(focused, width), top_edge(before, width)
        assert len(ring) == 1 and ring != unfocused, (name, ring, unfocused)
        assert all(contrast(next(iter(ring)), edge) >= 3 for edge in unfocused), (name, ring, unfocused)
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


def scenario_focus_is_drawn_high_contrast(session):
    check_boxes(session, high_contrast(session))


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
