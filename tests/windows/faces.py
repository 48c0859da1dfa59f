#!/usr/bin/env python3
"""Every text of moravel.exe drawn, under a Chinese account in Simplified
(zh_CN) and in Traditional characters (zh_TW), under Wine on a private Xvfb,
seen in the screen's pixels.

Wine takes the account's locale from the environment (LANG, LC_ALL) of each
program it starts, and Qt its language from that. For each locale the
program is walked through its windows once: the chooser, the main window,
the options dialog and its number box's context menu (Qt's texts), the
About box, the time dialog and the box its wrong entry brings (set in the
dialog's own face, the one Moravel carries), the error box a stored test
length that is no number brings (set in the system's face) and the result
window. From the pixels of each:
  - no glyph is left undrawn: no .notdef box anywhere (glyphs.py), but for
    the one the error box must show for a character that no face of this
    machine or of the program has (U+20000), stored in the test length: the
    proof that a missing glyph is seen where it happens;
  - Qt's own button in both boxes reads two glyphs, the first differing
    between the locales and the second the same (确定 and 確定): the locale
    took, and neither character went missing (a box, or nothing, where one
    should be would move the halves of the label).
Pictures of every window go to $MORAVEL_SHOTS (faces-<locale>-<window>.png).

Environment: MORAVEL_EXE, MORAVEL_WINE, WINEPREFIX (set by CTest).
"""

import collections
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.glyphs import INK, boxes, glyph_columns  # noqa: E402
from moravel_testing.options import REGISTRY_KEY as OPTIONS_KEY  # noqa: E402
from moravel_testing.pictures import grab, painted  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.wine import (WINE, click, dialogs, fresh_options, message_parts, place, quiet, shot,  # noqa: E402
                                  tour, visible_windows, wine, wine_env)
from moravel_testing.xsession import Session  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
LOCALES = ("zh_CN", "zh_TW")
MISSING = "\U00020000"  # CJK Extension B: in none of the faces here


def time_entry():
    """The time dialog's box, left of its arrow."""
    x, y, _, _ = forms.rect("time", "cbxTime")
    return x + 4, y + 4, 30, 13


def picture(session, rect):
    x, y, w, h = rect
    return grab(session.env["DISPLAY"], x, y, w, h), w, h


def new_window(session, before, what, timeout=10):
    return wait_for(what, lambda: ([r for r in visible_windows(session) if r not in before] or [None])[0],
                    timeout=timeout)


class Account:
    """What one locale's walk saw: the boxes found in each window, and the
    pictures of Qt's button in the two message boxes."""

    def __init__(self, session, locale):
        self.session, self.locale = session, locale
        self.boxes = {}
        self.buttons = {}
        self.texts = {}

    def look(self, name, window):
        shot(self.session, window, f"faces-{self.locale}-{name}")
        self.boxes[name] = [(x, y, w, h) for x, y, w, h in boxes(*picture(self.session, window))]
        if name.endswith("message"):
            self.texts[name] = place((0, 0), message_parts(window, 1)["text"], 1)
            # The button's label, inside its focus frame.
            x, y, w, h = place(window, message_parts(window, 1)["button"], 1)
            self.buttons[name] = picture(self.session, (x + 14, y + 6, w - 28, h - 12))

    def visit(self, name, window):
        session = self.session
        self.look(name, window)
        if name == "options":
            # The context menu of the test length's box, as a right click opens it.
            before = visible_windows(session)
            click(session, window, dialogs()["options"][2]["edtTimeTest"], 1, button="3")
            menu = new_window(session, before, "the context menu")
            painted(session.env["DISPLAY"], menu, "the context menu")
            self.look("menu", menu)
            session.x("xdotool", "mousemove", str(menu[0] + menu[2] // 2), str(menu[1] + 2), "key", "Escape")
            session.x("xdotool", "mousemove", "0", "0")
            wait_for("the context menu to close", lambda: menu not in visible_windows(session))
        elif name == "time":
            # A length that is no number: the box over the dialog, in its face.
            click(session, window, time_entry(), 1)
            session.x("xdotool", "mousemove", str(window[0] + 80), str(window[1] + 30))
            session.x("xdotool", "key", "ctrl+a", "x")
            before = visible_windows(session)
            click(session, window, dialogs()["time"][1], 1)
            box = new_window(session, before, "the time dialog's error box")
            painted(session.env["DISPLAY"], box, "the time dialog's error box")
            self.look("time-message", box)
            click(session, box[:2], message_parts(box, 1)["button"], 1)
            wait_for("the time dialog's error box to close", lambda: box not in visible_windows(session))
            click(session, window, time_entry(), 1)
            session.x("xdotool", "mousemove", str(window[0] + 80), str(window[1] + 30))
            session.x("xdotool", "key", "ctrl+a", "6", "0", "0")
            session.x("xdotool", "mousemove", "0", "0")


def walk(session, folder, locale):
    env = wine_env(session, LANG=f"{locale}.UTF-8", LC_ALL=f"{locale}.UTF-8")
    quiet(session, env)
    fresh_options(session, folder)
    account = Account(session, locale)
    program = session.spawn(f"moravel-{locale}", [WINE, EXE], env)
    try:
        tour(session, program, env, 1, account.visit, bad_length=f"a{MISSING}b", result=True)
    except BaseException:
        print(f"--- {locale}: Wine's output:\n{session.log('moravel-' + locale)}", file=sys.stderr)
        raise
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(timeout=10)
    return account


def label_glyphs(button):
    """The label's two glyphs as sets of inked pixels, each from its own
    first column: Chinese glyphs are equally wide (and may touch), so the
    inked span's right half is the second (定) and the rest the first (确 or
    確)."""
    rgb, w, h = button
    runs = glyph_columns(rgb, w, h)
    if not runs:
        return None
    first, last = runs[0][0], runs[-1][1]
    second = last - (last - first + 1) // 2 + 1
    background = collections.Counter(rgb[i:i + 3] for i in range(0, len(rgb), 3)).most_common(1)[0][0]

    def ink(start, end):
        return {(x - start, y) for x in range(start, end + 1) for y in range(h)
                if max(abs(a - b) for a, b in zip(rgb[3 * (y * w + x):3 * (y * w + x) + 3], background)) > INK}

    return ink(first, second - 1), ink(second, last)


def alike(a, b):
    """Two glyphs' ink, at most a pixel's shift apart: nearly all of it shared
    (确 and 確 share 48 % and 79 % of their ink in the two boxes, 定 all)."""
    best = max(len(a & {(x + dx, y + dy) for x, y in b}) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    return best >= 0.9 * max(len(a), len(b))


def inside(box, area):
    x, y, w, h = box
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


def check(accounts):
    failures = []
    for account in accounts:
        for name, found in account.boxes.items():
            # The stored character's box, in the text beside the error icon.
            expected = [b for b in found if name == "message" and inside(b, account.texts[name])][:1]
            if found != expected or (name == "message" and not expected):
                failures.append(f"{account.locale} {name}: undrawn glyphs at {found}, "
                                f"{'one in the text' if name == 'message' else 'none'} expected")
    for name in ("message", "time-message"):
        glyphs = [label_glyphs(account.buttons[name]) for account in accounts]
        if None in glyphs:
            failures.append(f"{name}: Qt's button shows no text in {LOCALES}")
            continue
        first, second = alike(glyphs[0][0], glyphs[1][0]), alike(glyphs[0][1], glyphs[1][1])
        if first or not second:
            failures.append(f"{name}: Qt's button in {LOCALES}: first glyphs {'alike' if first else 'differ'}, "
                            f"second glyphs {'alike' if second else 'differ'} (确定 / 確定 wanted)")
    return failures


def main():
    def run():
        began = time.monotonic()
        with Session() as session, tempfile.TemporaryDirectory(prefix="moravel-faces-") as folder:
            accounts = []
            try:
                for locale in LOCALES:
                    accounts.append(walk(session, folder, locale))
                    print(f"{locale} ({time.monotonic() - began:.0f} s): undrawn glyphs per window "
                          f"{ {name: len(found) for name, found in accounts[-1].boxes.items()} }")
            finally:
                quiet(session)
                wine(session, "reg", "delete", OPTIONS_KEY, "/f", check=False)
            failures = check(accounts)
            assert not failures, "\n".join(failures)

    return run_test(run)


if __name__ == "__main__":
    sys.exit(main())
