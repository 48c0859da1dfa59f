#!/usr/bin/env python3
"""Moravel at a real keyboard: real X key presses by keycode, keyboard
layouts switched with setxkbmap, the program run in several locales.

Run one scenario by name, all of them without arguments, or list them:

    test_keyboard.py keypad_decimal_in_de_DE
    test_keyboard.py --list

The program is $MORAVEL_PROGRAM when set, else $MORAVEL_BUILT_PROGRAM (set
by CTest). With MORAVEL_SHOTS set to a folder, the resize scenario saves the
main window there at each size.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.program import NUM_LOCK_HINT, choose, main_window, start, start_test, stop  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for, wait_until  # noqa: E402
from moravel_testing.xsession import switch_num_lock_off, x_window  # noqa: E402

# The keypad's decimal key has this keycode whatever the layout; the layout
# decides whether it types "." or ",".
KEYPAD_DECIMAL = 91
KEYPAD_DIGITS = {"0": 90, "1": 87, "2": 88, "3": 89, "4": 83, "5": 84, "6": 85, "7": 79, "8": 80, "9": 81}
KEYPAD_ENTER = 104

# Locale × keyboard layout: "us" and "fr" put "." on the keypad's decimal
# key, "de" puts ",".
PAIRINGS = {
    "C.UTF-8": ("us", "de"),
    "de_DE.UTF-8": ("us", "de"),
    "fr_FR.UTF-8": ("fr", "de"),
    "zh_CN.UTF-8": ("us", "de"),
}


def keypad_codes(text):
    """Keycodes that type text on the keypad: digits, the decimal key for
    either separator, and keypad Enter for a line feed."""
    codes = []
    for c in text:
        if c in ".,":
            codes.append(KEYPAD_DECIMAL)
        elif c == "\n":
            codes.append(KEYPAD_ENTER)
        else:
            codes.append(KEYPAD_DIGITS[c])
    return [str(code) for code in codes]


def use_layout(session, layout):
    session.x("setxkbmap", "-layout", layout)
    session.switch_num_lock_on()


def label_number(moravel, prefix):
    text = moravel.label_text(prefix)
    match = re.fullmatch(re.escape(prefix) + r"(\d+).*", text or "")
    assert match, f"{prefix} reads {text!r}"
    return int(match.group(1))


# ---- The keypad's decimal key ------------------------------------------------


def type_decimal_row(session, locale, layout):
    """Types the first row of decimals on the keypad, in the locale with the
    layout; returns what was seen."""
    use_layout(session, layout)
    moravel = start_test(session, locale, dataOT="3", tmDelay="0")
    row = moravel.targets()
    separators = {c for target in row for c in target if not c.isdigit()}
    assert len(separators) == 1, f"targets {row}"
    separator = separators.pop()

    # The first number up to its decimal key, to see what that key put in.
    whole = row[0].split(separator)[0]
    moravel.keys(*keypad_codes(whole + separator))
    wait_for("the decimal key in the box", lambda: len(moravel.entries()[0]) == len(whole) + 1)
    typed = moravel.entries()[0][-1]
    rest = row[0][len(whole) + 1:] + "\n" + "".join(target + "\n" for target in row[1:])
    moravel.keys(*keypad_codes(rest))
    wait_for("a new row", lambda: moravel.targets() != row and all(moravel.targets()))

    seen = dict(locale=locale, layout=layout, shown=separator, typed=typed,
                rate=label_number(moravel, "正确率:"), keys=label_number(moravel, "击键数:"))
    # Every key but the first of an entry counts, Enter included: the decimal
    # key is one key.
    seen["keys_expected"] = sum(len(target) for target in row)
    stop(moravel)
    print(f"{locale:12} {layout:3} separator shown {seen['shown']!r}, keypad key put {seen['typed']!r}, "
          f"correct rate {seen['rate']}%, keys {seen['keys']} of {seen['keys_expected']}")
    return seen


def keypad_decimal_scenario(locale):
    def scenario(session):
        seen = [type_decimal_row(session, locale, layout) for layout in PAIRINGS[locale]]
        for row in seen:
            assert row["typed"] == row["shown"], row
            assert row["rate"] == 100, row
            assert row["keys"] == row["keys_expected"], row

    return scenario


# ---- Typed lengths, Enter on buttons, Ctrl+Tab -------------------------------


def open_time_dialog(moravel, choice_or_button):
    if choice_or_button == "chooser":
        choose(moravel, "练习")
    else:
        moravel.click(moravel.find("push button", "练习", root=main_window(moravel)))
    return moravel.wait("the time dialog", "dialog", "时间设置")


def type_length(moravel, dialog, keys):
    """Puts the focus in the length box, selects its text and types keys on
    the main keyboard, then Return."""
    box = moravel.find("combo box", root=dialog)
    moravel.click(box)
    wait_for("the length box focused", lambda: moravel.find("text", root=dialog) is not None
             and moravel.is_focused(moravel.find("text", root=dialog)))
    moravel.keys("ctrl+a", *keys, "Return")


def scenario_typed_length_is_the_exercise_length(session):
    moravel = start(session)
    dialog = open_time_dialog(moravel, "chooser")
    for keys, seconds in ((["3", "0"], 30), (["5"], 5), (["1", "5"], 15)):
        type_length(moravel, dialog, keys)
        wait_for("the time dialog to close", lambda: moravel.find("dialog", "时间设置") is None)
        left = wait_for("the time left", lambda: moravel.label_text("剩余时间:"))
        # The first second of the exercise may already have passed.
        assert left in (f"剩余时间:{seconds} 秒", f"剩余时间:{seconds - 1} 秒"), f"typed {keys}: {left}"
        if seconds != 15:
            dialog = open_time_dialog(moravel, "button")


def check_hint_beside(moravel, box):
    hint = moravel.wait("the NumLock hint", "alert", pattern=NUM_LOCK_HINT, timeout=3)
    hx, hy, hw, hh = moravel.extents(hint)
    bx, by, bw, bh = moravel.extents(box)
    width, height = moravel.session.screen_size()
    assert abs(hy - (by + bh)) < 8 or abs(hy + hh - by) < 8, f"hint at {hx},{hy} {hw}x{hh}, box at {bx},{by}"
    assert 0 <= hx and 0 <= hy and hx + hw <= width and hy + hh <= height, f"hint at {hx},{hy} {hw}x{hh}"
    return hint


def scenario_num_lock_off_is_told(session):
    """The keypad's own keycodes with NumLock off, as many desktops start."""
    moravel = start_test(session)
    first = moravel.box("输入 1")
    switch_num_lock_off(session)
    moravel.keys(*keypad_codes("49\n"))
    check_hint_beside(moravel, first)
    assert moravel.entries() == [""] * 5, moravel.entries()
    assert moravel.is_focused(first)
    moravel.wait_label("击键数:0")

    # NumLock on: the hint goes, and the row types as ever.
    moravel.keys("Num_Lock")
    wait_for("the hint gone", lambda: moravel.find("alert", pattern=NUM_LOCK_HINT) is None, timeout=3)
    row = moravel.targets()
    moravel.keys(*keypad_codes(row[0] + "\n"))
    wait_for("the first pair emptied", lambda: moravel.targets()[0] == "", timeout=3)

    # The exercise length: "4 5" with NumLock off is told too, the length
    # left as it was.
    switch_num_lock_off(session)
    dialog = open_time_dialog(moravel, "button")
    box = moravel.find("combo box", root=dialog)
    moravel.click(box)
    text = wait_for("the length box", lambda: moravel.find("text", root=dialog))
    wait_for("the length box focused", lambda: moravel.is_focused(text))
    before = moravel.text(text)
    moravel.keys(*keypad_codes("45"))
    check_hint_beside(moravel, box)
    assert moravel.text(text) == before, moravel.text(text)
    session.switch_num_lock_on()


def scenario_enter_presses_the_focused_button(session):
    moravel = start_test(session)
    window = main_window(moravel)
    about = moravel.find("push button", "关于", root=window)
    # From the first entry box the tab order runs through the buttons:
    # 练习, 测试, 选项, 退出, 关于.
    moravel.keys(*["Tab"] * 5)
    wait_for("the focus on 关于", lambda: moravel.is_focused(about))
    for enter in ("Return", str(KEYPAD_ENTER)):
        moravel.keys(enter)
        moravel.wait(f"the About box from {enter}", "dialog", "关于")
        session.close_window("关于")
        wait_for("the About box to close", lambda: moravel.find("dialog", "关于") is None)
        # Without a window manager nobody gives the main window the focus back.
        session.x("xdotool", "windowfocus", "--sync", str(x_window(session, "Moravel")))
        wait_for("the focus back on 关于", lambda: moravel.is_focused(about))
    # The entry boxes keep their own Enter: the first target is still there.
    assert all(moravel.targets())


def scenario_ctrl_tab_reaches_the_entry_box(session):
    moravel = start_test(session)
    first = moravel.box("输入 1")
    moravel.keys(*keypad_codes("4"))
    wait_for("the digit in the box", lambda: moravel.entries()[0] == "4")
    moravel.wait_label("击键数:0")  # the first key of an entry does not count
    # Every key counts while the box holds text, the modifiers too.
    moravel.keys("ctrl+Tab")
    moravel.wait_label("击键数:2")
    moravel.keys("ctrl+shift+Tab")
    moravel.wait_label("击键数:5")
    assert moravel.is_focused(first)
    # Shift+Tab moves the focus, and only its Shift counts.
    moravel.keys("shift+Tab")
    wait_for("the focus in the second box", lambda: moravel.is_focused(moravel.box("输入 2")))
    moravel.wait_label("击键数:6")
    # A digit in the second box, the first key of its entry, which does not
    # count: once it is there, every key before it has been handled.
    moravel.keys(*keypad_codes("5"))
    wait_for("the digit in the second box", lambda: moravel.entries()[1] == "5")
    assert moravel.label_text("击键数:") == "击键数:6"
    assert moravel.entries()[0] == "4"


# ---- Qt's own texts ----------------------------------------------------------


def message_box_button(session, locale):
    moravel = start(session, locale)
    dialog = open_time_dialog(moravel, "chooser")
    type_length(moravel, dialog, ["a", "b", "c"])
    message = moravel.wait_label("请确定你的输入是否合法!")
    box = message.parent
    while box is not None and box.getRoleName() not in ("dialog", "alert"):
        box = box.parent
    assert box is not None, "the message is in no box"
    buttons = [node.name for node in moravel.nodes(box) if node.getRoleName() == "push button"]
    moravel.process.terminate()
    moravel.wait_exit()
    print(f"{locale:12} the message box's button reads {buttons}")
    return buttons


def scenario_standard_buttons_in_the_desktop_language(session):
    assert message_box_button(session, "zh_CN.UTF-8") == ["确定"]
    assert message_box_button(session, "C.UTF-8") == ["OK"]


# ---- The window's strips follow its size -------------------------------------

STRIP_COLOUR = (242, 253, 251)  # title strip and button bar
DRILL_COLOUR = (183, 191, 211)


def pixel(session, x, y):
    return tuple(grab(session.env["DISPLAY"], x, y, 1, 1))


def scenario_strips_follow_the_window_size(session):
    moravel = start_test(session)
    window = main_window(moravel)
    wx, wy, width, height = moravel.extents(window)
    assert (width, height) == forms.size("main"), (width, height)

    def places():
        """Where the controls sit, relative to the window."""
        found = {}
        for node in moravel.nodes(window):
            role = node.getRoleName()
            if role in ("push button", "text") or (role == "label" and ":" in node.name):
                x, y, w, h = moravel.extents(node)
                # A status text keeps its place while its figure changes.
                found[node.name.split(":")[0]] = (x - wx, y - wy) if role == "label" else (x - wx, y - wy, w, h)
        return found

    designed = places()
    title = moravel.find("label", "Moravel", root=window)
    wid = str(x_window(session, "Moravel"))
    shots = os.environ.get("MORAVEL_SHOTS")
    bar = forms.rect("main", "Panel2")[1]
    buttons = [name for name, place in designed.items() if len(place) == 4 and place[1] > bar]
    # (size, how far the buttons go up): lower than 373, the drill area
    # gives up its empty foot and the bar with its buttons goes up.
    for size, raised in (((700, 470), 0), ((440, 373), 0), ((440, 360), 13)):
        session.x("xdotool", "windowsize", "--sync", wid, *map(str, size))
        wait_for(f"the window at {size}", lambda: moravel.extents(window)[2:] == size)
        w, h = size
        # The title strip spans the window, the button bar fills it to the
        # bottom, the drill area keeps its height (or its controls' height).
        assert moravel.extents(title)[2] == w - 2, moravel.extents(title)
        # Right edge: title strip, drill area, button bar above its buttons;
        # then the bottom corners.
        probes = ((w - 4, 20, STRIP_COLOUR), (w - 4, 200, DRILL_COLOUR), (w - 4, bar + 8, STRIP_COLOUR),
                  (w - 4, h - 4, STRIP_COLOUR), (20, h - 4, STRIP_COLOUR))
        # Painted at the new size (or, failing that, the first wrong pixel is told below).
        wait_until(lambda: all(pixel(session, wx + x, wy + y) == colour for x, y, colour in probes), timeout=3)
        for x, y, colour in probes:
            assert pixel(session, wx + x, wy + y) == colour, f"at {w}x{h}: ({x}, {y}) {pixel(session, wx + x, wy + y)}"
        now = places()
        for name, place in designed.items():
            if name in buttons:
                place = (place[0], place[1] - raised, *place[2:])
                assert place[1] + place[3] < h - 1, f"{name} at {place} is cut at {w}x{h}"
            if place[0] < w and place[1] < h:  # not cut off by the smaller window
                assert now.get(name) == place, f"{name} moved from {place} to {now.get(name)}"
        if shots:
            path = os.path.join(shots, f"main-{w}x{h}.png")
            write_png(path, grab(session.env["DISPLAY"], wx, wy, w, h), w, h)


SCENARIOS = {f"keypad_decimal_in_{locale.split('.')[0]}": keypad_decimal_scenario(locale) for locale in PAIRINGS}
SCENARIOS.update({name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")})

if __name__ == "__main__":
    main(SCENARIOS, __file__)
