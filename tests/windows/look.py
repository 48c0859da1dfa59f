#!/usr/bin/env python3
"""moravel.exe readable under Windows' dark system colours, under Wine on a
private Xvfb, measured from the screen's pixels.

The account's colours are set as Windows' High Contrast Black sets them
(Window and ButtonFace black, WindowText and ButtonText white), with Wine's
visual style on (its default) and off, at 96 and 144 DPI; and left as the
prefix has them (the light look). With those colours and high contrast
itself switched on (the HighContrast key's flags, bit 1), every window takes
the system's colours: its fill is the system's window colour, and the
result window's rating stands out in the system's highlight (a test of 3 s
brings it). In each case, from the pixels:
  - the five command buttons' text reads on their faces (4.5:1 or more);
  - every box of the drill (targets and entries) has one base, and their
    digits read on it; so do the status texts on the drill's fill;
  - the options dialog, the About box and the time dialog: their buttons'
    text, their labels and their boxes' text read;
  - the error message box: its text and its OK button read.
Pictures of every window of every case go to $MORAVEL_SHOTS
(look-<case>-<window>.png); MORAVEL_LOOK_CASES (names, comma-separated)
runs only some cases, to compare the pictures of two builds by hand.

The account's registry values the test changes are put back as they were
(the values as `reg export` gave them, through `reg import`).

Environment: MORAVEL_EXE, MORAVEL_WINE, WINEPREFIX (set by CTest).
"""

import collections
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.contrast import READABLE, contrast  # noqa: E402
from moravel_testing.options import DEFAULT_OPTIONS, REGISTRY_KEY as OPTIONS_KEY  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.wine import (WINE, colours, dialogs, exported, import_values, message_parts,  # noqa: E402
                                  option_lines, place, quiet, shot, tour, wine_env)
from moravel_testing.xsession import Session  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]

COLOURS = r"HKEY_CURRENT_USER\Control Panel\Colors"
DESKTOP = r"HKEY_CURRENT_USER\Control Panel\Desktop"
HIGH_CONTRAST = r"HKEY_CURRENT_USER\Control Panel\Accessibility\HighContrast"
# HighContrast's Flags as Windows writes them: the shortcut's bits, with the
# lowest one ("on") set or clear.
CONTRAST_ON, CONTRAST_OFF = "127", "126"
THEME = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager"

# As Windows' High Contrast Black sets them.
DARK = {"Window": "0 0 0", "WindowText": "255 255 255", "ButtonFace": "0 0 0", "ButtonText": "255 255 255",
        "Background": "0 0 0", "Menu": "0 0 0", "MenuText": "255 255 255", "InfoWindow": "0 0 0",
        "InfoText": "255 255 255", "GrayText": "63 243 63", "Hilight": "26 235 255", "HilightText": "0 0 0",
        "ButtonHilight": "255 255 255", "ButtonLight": "192 192 192", "ButtonShadow": "128 128 128",
        "ButtonDkShadow": "255 255 255", "WindowFrame": "255 255 255", "ButtonAlternateFace": "0 0 0",
        "HotTrackingColor": "26 235 255", "MenuBar": "0 0 0", "MenuHilight": "26 235 255",
        "AppWorkSpace": "0 0 0", "Scrollbar": "0 0 0"}

# name, dark colours, visual style, DPI, high contrast on
CASES = [
    ("light-96", False, True, 96, False),
    ("dark-style-96", True, True, 96, False),
    ("dark-classic-96", True, False, 96, False),
    ("dark-style-144", True, True, 144, False),
    ("contrast-style-96", True, True, 96, True),
]
# The system's window and highlight colours of DARK.
SYSTEM_WINDOW = (0, 0, 0)
SYSTEM_HIGHLIGHT = (26, 235, 255)
# The result window's lines, where they begin.
RESULT_LINES = {"速度": "stSpeed", "正确率": "stCorrRate", "时间": "stTime"}
RESULT_RATING = "stOption"


class Screen:
    def __init__(self, session, case, scale, system=False):
        self.session, self.case, self.scale, self.system = session, case, scale, system
        self.measured = []
        self.failures = []

    def background(self, rect):
        return collections.Counter(colours(self.session, rect)).most_common(1)[0][0]

    def text(self, origin, rect, what, inset=(3, 3)):
        """The contrast of the text in a place of a window (inside any frame):
        the background is the commonest colour there, the text's colour is the
        third furthest from it, as thin strokes are drawn in a few pixels of
        their full colour among grey ones. Less than a dozen pixels apart
        from the background counts as no text (1:1)."""
        x, y, w, h = rect
        found = colours(self.session, place(origin, (x + inset[0], y + inset[1], w - 2 * inset[0], h - 2 * inset[1]),
                                           self.scale))
        background = collections.Counter(found).most_common(1)[0][0]
        ratios = sorted((contrast(background, p) for p in found if p != background), reverse=True)
        ratio = ratios[2] if len(ratios) >= 12 else 1.0
        self.measured.append((what, ratio, background))
        if ratio < READABLE:
            self.failures.append(f"{what}: {ratio:.2f}:1 on {background}")
        return background


def case_values(saved, dark, style, dpi, contrast):
    """The registry as the case wants it: the saved values, changed."""
    colours = [saved[COLOURS].get(name, f'"{name}"=-') for name in DARK]
    if dark:
        colours += [f'"{name}"="{value}"' for name, value in DARK.items()]
    return [(COLOURS, colours),
            (HIGH_CONTRAST, [f'"Flags"="{CONTRAST_ON if contrast else CONTRAST_OFF}"']),
            (THEME, [f'"ThemeActive"="{1 if style else 0}"']),
            (DESKTOP, [f'"LogPixels"=dword:{dpi:08x}']),
            (OPTIONS_KEY, None),
            # The options of a first use: a test of ten minutes.
            (OPTIONS_KEY, option_lines(DEFAULT_OPTIONS))]


def restored_values(saved):
    return [(COLOURS, [saved[COLOURS].get(name, f'"{name}"=-') for name in DARK]),
            (HIGH_CONTRAST, [saved[HIGH_CONTRAST].get("Flags", '"Flags"=-')]),
            (THEME, [saved[THEME].get("ThemeActive", '"ThemeActive"=-')]),
            (DESKTOP, [saved[DESKTOP].get("LogPixels", '"LogPixels"=-')]),
            (OPTIONS_KEY, None)]


def measure(screen, case, name, window):
    """What a window's pixels read, as it shows in the tour."""
    shot(screen.session, window, f"look-{case}-{name}")
    if screen.system:
        fill = screen.background(window)
        screen.measured.append((f"{name}: fill", 0.0, fill))
        if fill != SYSTEM_WINDOW:
            screen.failures.append(f"{name}: filled in {fill}, not the system's window colour {SYSTEM_WINDOW}")
    if name == "main":
        for button, rect in forms.main_buttons().items():
            screen.text(window, rect, f"main: button {button}", inset=(14, 7))
        bases = {screen.text(window, rect, f"main: target {i + 1}") for i, rect in enumerate(forms.targets())}
        entries = forms.entries()
        bases.add(screen.text(window, entries[0], "main: entry 1 (typed)"))
        bases |= {screen.background(place(window, rect, screen.scale)) for rect in entries[1:]}
        screen.measured.append(("main: the boxes' bases", len(bases), sorted(bases)))
        if len(bases) != 1:
            screen.failures.append(f"main: the drill's boxes come in {len(bases)} looks: {sorted(bases)}")
        for what, rect in forms.status_texts().items():
            screen.text(window, rect, f"main: {what}", inset=(1, 1))
    elif name in dialogs():
        for what, rect in dialogs()[name][2].items():
            screen.text(window, rect, f"{name}: {what}", inset=(14, 7) if what == "确定" else (3, 3))
    elif name == "result":
        for what, control in RESULT_LINES.items():
            screen.text(window, forms.rect("result", control), f"result: {what}", inset=(0, 0))
        rating = screen.text(window, forms.rect("result", RESULT_RATING), "result: rating", inset=(0, 0))
        if screen.system and rating != SYSTEM_HIGHLIGHT:
            screen.failures.append(f"result: the rating on {rating}, not the system's highlight {SYSTEM_HIGHLIGHT}")
    elif name == "message":
        parts = message_parts(window, screen.scale, centred=screen.system)
        screen.text(window[:2], parts["text"], "message: text", inset=(0, 0))
        screen.text(window[:2], parts["button"], "message: button", inset=(14, 6))


def run_case(session, folder, saved, case, dark, style, dpi, contrast):
    scale = dpi / 96
    screen = Screen(session, case, scale, system=contrast)
    quiet(session)
    import_values(session, folder, case_values(saved, dark, style, dpi, contrast))
    quiet(session)

    env = wine_env(session)
    program = session.spawn(f"moravel-{case}", [WINE, EXE], env)
    try:
        tour(session, program, env, scale, lambda name, window: measure(screen, case, name, window),
             result=contrast, classic=contrast)
    except BaseException:
        print(f"--- {case}: Wine's output:\n{session.log('moravel-' + case)}", file=sys.stderr)
        raise
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(timeout=10)
    return screen


def main():
    chosen = os.environ.get("MORAVEL_LOOK_CASES")
    cases = [case for case in CASES if not chosen or case[0] in chosen.split(",")]

    def run():
        failures = []
        began = time.monotonic()
        # Room for the windows at 144 DPI wherever Wine puts them.
        with Session(screen="1600x1200") as session, tempfile.TemporaryDirectory(prefix="moravel-look-") as folder:
            quiet(session)
            saved = {key: exported(session, folder, key) for key in (COLOURS, DESKTOP, THEME, HIGH_CONTRAST)}
            try:
                for case in cases:
                    screen = run_case(session, folder, saved, *case)
                    print(f"{case[0]} ({time.monotonic() - began:.0f} s):")
                    for what, figure, on in screen.measured:
                        shown = f"{figure:.2f}:1 on {on}" if isinstance(figure, float) else f"{figure}: {on}"
                        print(f"  {what}: {shown}")
                    failures += [f"{case[0]}: {failure}" for failure in screen.failures]
            finally:
                quiet(session)
                import_values(session, folder, restored_values(saved))
                quiet(session)
            now = {key: exported(session, folder, key) for key in saved}
            if restored_values(now) != restored_values(saved):
                failures.append("the account's colours, style or DPI were not put back as they were")
        assert not failures, "unreadable:\n" + "\n".join(failures)

    return run_test(run)


if __name__ == "__main__":
    sys.exit(main())
