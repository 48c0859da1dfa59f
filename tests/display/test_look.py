#!/usr/bin/env python3
"""Every window readable on a dark desktop, on a real X display: under Qt's
gtk3 platform theme with GTK's dark Adwaita, each text drawn on one of the
layout's fixed fills reaches a contrast of 4.5:1 against it, measured from
the screen's pixels; the fixed black target gets a base it reads on; Qt's
own message box stays readable; the error flag keeps its red on blue-grey.
At scale 1 and 2, and on the ordinary light desktop too.

With MORAVEL_DISPLAY_SHOTS set to a folder, each window's picture is kept
there to look at.

    test_look.py dark_theme_readable_at_scale_1
    test_look.py --list
"""

import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.contrast import READABLE, contrast, luminance  # noqa: E402
from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.program import (DARK, FIRST_ROW, end_empty_exercise, gone, main_window, start,  # noqa: E402
                                     wait_chooser_closed, wrong_length_box)
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402

DRILL_AREA = (183, 191, 211)
RED = (255, 0, 0)


class Screen:
    """Pixels of the session's screen, with the scale the program runs at."""

    def __init__(self, session, scale, name):
        self.session = session
        self.scale = scale
        self.name = name
        self.measured = []

    def pixels(self, box):
        x, y, width, height = box
        rgb = grab(self.session.env["DISPLAY"], x, y, width, height)
        return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]

    def keep(self, box, what):
        folder = os.environ.get("MORAVEL_DISPLAY_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            x, y, width, height = box
            write_png(os.path.join(folder, f"{self.name}-{what}.png"),
                      grab(self.session.env["DISPLAY"], x, y, width, height), width, height)

    def text_contrast(self, box, what):
        """The contrast of the text in box with its background: the
        background is the commonest colour; the text's contrast is the one
        that a twentieth of the other pixels reach, and a dozen at least
        (the glyphs' cores, not a stray pixel of an edge)."""
        pixels = self.pixels(box)
        background = collections.Counter(pixels).most_common(1)[0][0]
        ratios = sorted((contrast(background, p) for p in pixels if p != background), reverse=True)
        assert len(ratios) >= 12, f"{what}: no text in {box}"
        ratio = ratios[min(len(ratios) - 1, max(12, len(ratios) // 20))]
        self.measured.append(f"{what}: {ratio:.2f}:1 on {background}")
        assert ratio >= READABLE, f"{what}: text at {ratio:.2f}:1 on {background} in {box}"
        return background, ratio


def extents(moravel, node, scale):
    """The node's place on the screen: Qt 6.4 tells it in logical pixels."""
    return tuple(round(v * scale) for v in moravel.extents(node))


def shrink(box, left=0, top=0, width=None, height=None):
    x, y, w, h = box
    return x + left, y + top, width if width is not None else w - left, height if height is not None else h - top


def check_texts(moravel, screen, root, what, designed=()):
    """Every showing label and choice of a window, and its group titles;
    labels named in designed keep their designed colours and are left out."""
    count = 0
    s = screen.scale
    for node in moravel.nodes(root):
        if not moravel.is_showing(node):
            continue
        role = node.getRoleName()
        box = extents(moravel, node, s)
        if role == "label" and node.name in designed:
            continue
        if role in ("label", "link") and node.name:
            screen.text_contrast(box, f"{what} {role} {node.name!r}")
        elif role == "radio button":
            # The text only, right of the round indicator.
            screen.text_contrast(shrink(box, left=round(20 * s)), f"{what} choice {node.name!r}")
        elif role in ("panel", "grouping") and node.name and node.name != what:
            # A group's title, at the top left of its frame.
            screen.text_contrast(shrink(box, left=round(8 * s), width=round(48 * s), height=round(13 * s)),
                                 f"{what} group {node.name!r}")
        else:
            continue
        count += 1
    return count


def check_choices(moravel, screen, root, what):
    """Each round choice's indicator reads as its state on the fixed fill: an
    unchecked one is an open ring (few dark pixels), a checked one holds a
    dark dot (more than any unchecked one has)."""
    s = screen.scale
    darkness = {}
    for node in moravel.nodes(root):
        if node.getRoleName() != "radio button" or not moravel.is_showing(node):
            continue
        x, y, width, height = extents(moravel, node, s)
        side = min(height, round(16 * s))
        pixels = screen.pixels((x, y + (height - side) // 2, side, side))
        dark = sum(1 for p in pixels if luminance(p) < 0.2) / len(pixels)
        darkness[(node.name, moravel.is_checked(node))] = dark
        screen.measured.append(f"{what} choice {node.name!r} indicator: {dark:.0%} dark")
    unchecked = [dark for (name, checked), dark in darkness.items() if not checked]
    checked = [dark for (name, checked), dark in darkness.items() if checked]
    assert unchecked, f"{what}: no unchecked choice"
    assert max(unchecked) <= 0.25, f"{what}: an unchecked choice looks filled: {darkness}"
    for dark in checked:
        assert dark > max(unchecked), f"{what}: a checked choice looks like an unchecked one: {darkness}"
    return len(darkness)


def walk_and_measure(session, scale, env, name):
    screen = Screen(session, scale, name)
    moravel = start(session, env=dict(env, QT_SCALE_FACTOR=str(scale)), tmTest="8", tmDelay="1500")
    try:
        chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
        screen.keep(session.top_level("Moravel"), "chooser")
        assert check_texts(moravel, screen, chooser, "Moravel") >= 6
        assert check_choices(moravel, screen, chooser, "Moravel") == 3
        moravel.find("radio button", "测试", root=chooser).queryAction().doAction(0)
        wait_chooser_closed(moravel)
        window = wait_for("the main window", lambda: main_window(moravel))
        wait_for("the first row", lambda: moravel.targets() == FIRST_ROW)
        screen.keep(session.top_level("Moravel"), "main")
        assert check_texts(moravel, screen, window, "main") >= 6
        # The first target is fixed black: its box has a base black reads on.
        screen.text_contrast(extents(moravel, moravel.box("目标 1"), scale), "target 1")
        screen.text_contrast(extents(moravel, moravel.box("目标 2"), scale), "target 2")


        # A wrong entry raises the flag in its designed red on blue-grey.
        moravel.type_on_keypad("1\n")
        flag = moravel.wait("the flag on screen", "alert", "输入错误", timeout=2)
        colours = collections.Counter(screen.pixels(extents(moravel, flag, scale)))
        screen.keep(extents(moravel, flag, scale), "flag")
        assert colours.most_common(1)[0][0] == DRILL_AREA, colours.most_common(3)
        assert colours[RED] >= 50 * scale * scale, f"the flag has {colours[RED]} red pixels"

        result = moravel.wait("the result window", "dialog", "测试结果", timeout=15)
        screen.keep(session.top_level("测试结果"), "result")
        # The rating keeps its designed red on the designed grey (3.45:1),
        # whatever the palette.
        rating = moravel.find("label", "正确率太差!", root=result)
        assert RED in screen.pixels(extents(moravel, rating, scale))
        assert check_texts(moravel, screen, result, "测试结果", designed=["正确率太差!"]) == 4
        session.close_window("测试结果")
        gone(moravel, "dialog", "测试结果")

        moravel.find("push button", "练习", root=window).queryAction().doAction(0)
        time_dialog = moravel.wait("the time dialog", "dialog", "时间设置")
        screen.keep(session.top_level("时间设置"), "time")
        assert check_texts(moravel, screen, time_dialog, "时间设置") == 2
        # Qt's own message box, over the time dialog.
        box = wrong_length_box(moravel, time_dialog)
        screen.keep(extents(moravel, box, scale), "message")
        message = moravel.find("label", "请确定你的输入是否合法!", root=box)
        screen.text_contrast(extents(moravel, message, scale), "message box text")
        end_empty_exercise(moravel, box)

        moravel.find("push button", "选项", root=window).queryAction().doAction(0)
        options = moravel.wait("the options dialog", "dialog", "选项设置")
        screen.keep(session.top_level("选项设置"), "options")
        assert check_texts(moravel, screen, options, "选项设置") == 4 + 7 + 3
        assert check_choices(moravel, screen, options, "选项设置") == 7
        session.close_window("选项设置")
        gone(moravel, "dialog", "选项设置")

        moravel.find("push button", "关于", root=window).queryAction().doAction(0)
        about = moravel.wait("the About box", "dialog", "关于")
        screen.keep(session.top_level("关于"), "about")
        assert check_texts(moravel, screen, about, "关于") == 5
        session.close_window("关于")
    finally:
        print("\n".join(screen.measured))


def scenario_dark_theme_readable_at_scale_1(session):
    walk_and_measure(session, 1, DARK, "dark-1")


def scenario_dark_theme_readable_at_scale_2(session):
    walk_and_measure(session, 2, DARK, "dark-2")


scenario_dark_theme_readable_at_scale_2.session = dict(screen="2048x1536")


def scenario_light_desktop_readable(session):
    walk_and_measure(session, 1, {}, "light-1")


def pictures_in_locale(session, locale):
    """The pictures of the windows without figures, and the layout of Qt's
    message box over the time dialog, in the locale."""
    moravel = start(session, locale=locale, tmTest="600")
    pictures = {}

    def picture(title, name):
        x, y, width, height = session.top_level(title)
        pictures[name] = grab(session.env["DISPLAY"], x, y, width, height)
        folder = os.environ.get("MORAVEL_DISPLAY_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, f"{locale}-{name}.png"), pictures[name], width, height)

    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    picture("Moravel", "chooser")
    moravel.find("radio button", "测试", root=chooser).queryAction().doAction(0)
    wait_chooser_closed(moravel)
    window = wait_for("the main window", lambda: main_window(moravel))

    moravel.find("push button", "练习", root=window).queryAction().doAction(0)
    time_dialog = moravel.wait("the time dialog", "dialog", "时间设置")
    picture("时间设置", "time")
    field = next(n for n in moravel.nodes(time_dialog) if n.getRoleName() == "text")
    field.queryEditableText().setTextContents("abc")
    moravel.find("push button", "确定", root=time_dialog).queryAction().doAction(0)
    box = moravel.wait("the message box", "alert", "Moravel")
    bx, by, _, _ = moravel.extents(box)
    message = moravel.find("label", "请确定你的输入是否合法!", root=box)
    mx, my, _, _ = moravel.extents(message)
    button = next(n for n in moravel.nodes(box) if n.getRoleName() == "push button")
    layout = {"message": (mx - bx, my - by), "button": button.name}
    button.queryAction().doAction(0)
    gone(moravel, "alert", "Moravel")
    field.queryEditableText().setTextContents("300")
    moravel.find("push button", "确定", root=time_dialog).queryAction().doAction(0)
    gone(moravel, "dialog", "时间设置")

    moravel.find("push button", "选项", root=window).queryAction().doAction(0)
    moravel.wait("the options dialog", "dialog", "选项设置")
    picture("选项设置", "options")
    session.close_window("选项设置")
    gone(moravel, "dialog", "选项设置")

    moravel.find("push button", "关于", root=window).queryAction().doAction(0)
    moravel.wait("the About box", "dialog", "关于")
    picture("关于", "about")
    session.close_window("关于")
    gone(moravel, "dialog", "关于")
    session.close_window("Moravel")
    moravel.wait_exit()
    return pictures, layout


def scenario_arabic_desktop_not_mirrored(session):
    # Qt speaks Arabic there (its message box's button), and Arabic is
    # written right to left; the windows stay as they are in C.UTF-8.
    plain, plain_layout = pictures_in_locale(session, "C.UTF-8")
    arabic, arabic_layout = pictures_in_locale(session, "ar_EG.UTF-8")
    assert plain_layout["button"] == "OK", plain_layout
    assert arabic_layout["button"] not in ("OK", ""), arabic_layout
    assert all("\u0600" <= c <= "\u06ff" for c in arabic_layout["button"].replace("&", "")), arabic_layout
    assert arabic_layout["message"] == plain_layout["message"], (arabic_layout, plain_layout)
    for name in plain:
        assert arabic[name] == plain[name], f"the {name} window differs under ar_EG.UTF-8"


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    # A walk through every window measures a few dozen texts: more than the
    # usual time, still within CTest's limit.
    main(SCENARIOS, __file__, limit=55)
