#!/usr/bin/env python3
"""moravel.exe readable under Windows' dark system colours, under Wine on a
private Xvfb, measured from the screen's pixels.

The account's colours are set as Windows' High Contrast Black sets them
(Window and ButtonFace black, WindowText and ButtonText white), with Wine's
visual style on (its default) and off, at 96 and 144 DPI; and left as the
prefix has them (the light look). In each case, from the pixels:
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
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))

from harness import KEYPAD, Session, grab, wait_for, write_png  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
WINE = os.environ.get("MORAVEL_WINE", "wine")
SHOTS = os.environ.get("MORAVEL_SHOTS")
READABLE = 4.5

OPTIONS_KEY = r"HKEY_CURRENT_USER\Software\Halvorn\Moravel"
COLOURS = r"HKEY_CURRENT_USER\Control Panel\Colors"
DESKTOP = r"HKEY_CURRENT_USER\Control Panel\Desktop"
THEME = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager"

# As Windows' High Contrast Black sets them.
DARK = {"Window": "0 0 0", "WindowText": "255 255 255", "ButtonFace": "0 0 0", "ButtonText": "255 255 255",
        "Background": "0 0 0", "Menu": "0 0 0", "MenuText": "255 255 255", "InfoWindow": "0 0 0",
        "InfoText": "255 255 255", "GrayText": "63 243 63", "Hilight": "26 235 255", "HilightText": "0 0 0",
        "ButtonHilight": "255 255 255", "ButtonLight": "192 192 192", "ButtonShadow": "128 128 128",
        "ButtonDkShadow": "255 255 255", "WindowFrame": "255 255 255", "ButtonAlternateFace": "0 0 0",
        "HotTrackingColor": "26 235 255", "MenuBar": "0 0 0", "MenuHilight": "26 235 255",
        "AppWorkSpace": "0 0 0", "Scrollbar": "0 0 0"}

# Client sizes and places of the form descriptions (forms/*.ui), at 96 DPI.
CHOOSER = (471, 349)
CHOOSER_TEST = (176 + 8, 41 + 128 + 8)
MAIN = (577, 382)
MAIN_BUTTONS = {name: (1 + x, 329 + 17, 80, 25) for name, x in
                (("练习", 32), ("测试", 136), ("选项", 240), ("关于", 352), ("退出", 456))}
TARGETS = [(1 + x, 42 + 96, 80, 25) for x in (18, 138, 250, 362, 474)]
ENTRIES = [(1 + x, 42 + 160, 80, 25) for x in (18, 138, 250, 362, 474)]
STATUS = {"剩余时间": (16, 64, 134, 23), "击键速度": (224, 64, 164, 23), "正确率": (456, 64, 104, 23),
          "击键数": (24, 288, 84, 23), "系统时间": (476, 288, 84, 23)}
OPTIONS = (362, 329)
ABOUT = (298, 193)
TIME = (177, 109)
DIALOGS = {
    # name: size, the button that opens it, the button that closes it, what to read
    "options": (OPTIONS, "选项", (136, 296, 75, 25), {
        "确定": (136, 296, 75, 25),
        "测试时间": (16, 153 + 32, 52, 17), "显示出错信息的延迟时间": (16, 153 + 64, 136, 17),
        "秒": (216, 153 + 32, 16, 17), "毫秒": (216, 153 + 88, 28, 17),
        "edtTimeTest": (88, 153 + 32, 121, 21), "edtTimeDelay": (88, 153 + 88, 121, 21)}),
    "about": (ABOUT, "关于", (111, 164, 75, 25), {
        "确定": (111, 164, 75, 25), "软件名称": (8 + 104, 8 + 24, 150, 14), "软件版本": (8 + 104, 8 + 56, 150, 14),
        "作者": (8 + 16, 8 + 88, 200, 14), "Email": (8 + 16, 8 + 112, 200, 14), "网址": (8 + 16, 8 + 136, 200, 14)}),
    "time": (TIME, "练习", (48, 72, 75, 25), {
        "确定": (48, 72, 75, 25), "时间": (16, 24, 28, 17), "秒": (127, 24, 16, 17), "cbxTime": (56, 20, 57, 21)}),
}

# The options, stored before the start: a test of ten minutes.
STORED = {"dataOT": "1", "speedOT": "1", "isMaskNotNumKey": "true", "tmTest": "600", "tmDelay": "100",
          "isFirstUse": "false"}

# name, dark colours, visual style, DPI
CASES = [
    ("light-96", False, True, 96),
    ("dark-style-96", True, True, 96),
    ("dark-classic-96", True, False, 96),
    ("dark-style-144", True, True, 144),
]


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4

    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def wine_env(session):
    env = dict(session.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.pop("QT_QPA_PLATFORM", None)
    return env


def wine(session, *argv, check=True):
    return subprocess.run([WINE, *argv], env=wine_env(session), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, check=check)


def quiet(session):
    """Waits until no program of the prefix runs (its wineserver has ended), so
    that the next one reads the registry afresh and draws on this display."""
    subprocess.run(["wineserver", "-w"], env=wine_env(session), stdin=subprocess.DEVNULL, timeout=60, check=True)


def exported(session, folder, key):
    """The key's own values as `reg export` writes them: {name: line}."""
    path = os.path.join(folder, "export.reg")
    wine(session, "reg", "export", key, path, "/y")
    with open(path, "rb") as f:
        text = f.read().decode("utf-16")
    values, inside = {}, False
    for line in re.sub(r"\\\r?\n\s*", "", text).splitlines():
        if line.startswith("["):
            inside = line == f"[{key}]"
        elif inside and line.startswith('"'):
            values[line[1:line.index('"', 1)]] = line
    return values


def import_values(session, folder, sections):
    """Imports [(key, lines)]: the lines of values, or None to delete the key."""
    text = "Windows Registry Editor Version 5.00\r\n"
    for key, lines in sections:
        if lines is None:
            text += f"\r\n[-{key}]\r\n"
            continue
        text += f"\r\n[{key}]\r\n" + "".join(line + "\r\n" for line in lines)
    path = os.path.join(folder, "import.reg")
    with open(path, "wb") as f:
        f.write("\ufeff".encode("utf-16-le") + text.encode("utf-16-le"))
    wine(session, "reg", "import", path)


class Screen:
    def __init__(self, session, case, scale):
        self.session, self.case, self.scale = session, case, scale
        self.measured = []
        self.failures = []

    def place(self, origin, rect):
        x, y, w, h = rect
        s = self.scale
        return origin[0] + round(x * s), origin[1] + round(y * s), round(w * s), round(h * s)

    def pixels(self, rect):
        x, y, w, h = rect
        rgb = grab(self.session.env["DISPLAY"], x, y, w, h)
        return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]

    def background(self, rect):
        return collections.Counter(self.pixels(rect)).most_common(1)[0][0]

    def text(self, origin, rect, what, inset=(3, 3)):
        """The contrast of the text in a place of a window (inside any frame):
        the background is the commonest colour there, the text's colour is the
        third furthest from it, as thin strokes are drawn in a few pixels of
        their full colour among grey ones. Less than a dozen pixels apart
        from the background counts as no text (1:1)."""
        x, y, w, h = rect
        place = self.place(origin, (x + inset[0], y + inset[1], w - 2 * inset[0], h - 2 * inset[1]))
        pixels = self.pixels(place)
        background = collections.Counter(pixels).most_common(1)[0][0]
        ratios = sorted((contrast(background, p) for p in pixels if p != background), reverse=True)
        ratio = ratios[2] if len(ratios) >= 12 else 1.0
        self.measured.append((what, ratio, background))
        if ratio < READABLE:
            self.failures.append(f"{what}: {ratio:.2f}:1 on {background}")
        return background


def visible_windows(session):
    found = []
    listing = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], env=session.env,
                             capture_output=True, text=True, timeout=10).stdout.split()
    for window in listing:
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=session.env,
                                  capture_output=True, text=True, timeout=10).stdout
        fields = dict(line.split("=", 1) for line in geometry.split())
        if "WIDTH" in fields:
            found.append((int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])))
    return found


def window_of(session, size, scale, present=True, timeout=20):
    """The screen place of the one window of that client size (scaled)."""
    want = (round(size[0] * scale), round(size[1] * scale))

    def find():
        for x, y, w, h in visible_windows(session):
            if abs(w - want[0]) <= 1 and abs(h - want[1]) <= 1:
                return x, y, w, h
        return None

    if present:
        found = wait_for(f"a window of {want[0]}x{want[1]}", find, timeout=timeout)
        time.sleep(0.6)  # painted
        return found
    wait_for(f"the window of {want[0]}x{want[1]} to close", lambda: find() is None, timeout=timeout)
    return None


def click(session, screen, origin, rect):
    x, y, w, h = screen.place(origin, rect)
    session.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    session.x("xdotool", "mousemove", "0", "0")


def shot(session, rect, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        x, y, w, h = rect
        write_png(os.path.join(SHOTS, name + ".png"), grab(session.env["DISPLAY"], x, y, w, h), w, h)


def case_values(saved, dark, style, dpi):
    """The registry as the case wants it: the saved values, changed."""
    colours = [saved[COLOURS].get(name, f'"{name}"=-') for name in DARK]
    if dark:
        colours += [f'"{name}"="{value}"' for name, value in DARK.items()]
    return [(COLOURS, colours),
            (THEME, [f'"ThemeActive"="{1 if style else 0}"']),
            (DESKTOP, [f'"LogPixels"=dword:{dpi:08x}']),
            (OPTIONS_KEY, None),
            (OPTIONS_KEY, [f'"{name}"="{value}"' for name, value in STORED.items()])]


def restored_values(saved):
    return [(COLOURS, [saved[COLOURS].get(name, f'"{name}"=-') for name in DARK]),
            (THEME, [saved[THEME].get("ThemeActive", '"ThemeActive"=-')]),
            (DESKTOP, [saved[DESKTOP].get("LogPixels", '"LogPixels"=-')]),
            (OPTIONS_KEY, None)]


def run_case(session, folder, saved, case, dark, style, dpi):
    scale = dpi / 96
    screen = Screen(session, case, scale)
    quiet(session)
    import_values(session, folder, case_values(saved, dark, style, dpi))
    quiet(session)

    program = session.spawn(f"moravel-{case}", [WINE, EXE], wine_env(session))
    try:
        chooser = window_of(session, CHOOSER, scale, timeout=60)
        shot(session, chooser, f"look-{case}-chooser")
        click(session, screen, chooser, CHOOSER_TEST + (1, 1))
        main = window_of(session, MAIN, scale)

        # Digits in the first entry box, typed on the keypad (the pointer
        # rests on the window: without a window manager X focus follows it).
        session.x("xdotool", "mousemove", str(main[0] + main[2] // 2), str(main[1] + round(70 * scale)))
        session.x("xdotool", "key", "--delay", "60", *[str(session.keycode(KEYPAD[c])) for c in "8888"])
        session.x("xdotool", "mousemove", "0", "0")
        time.sleep(0.5)
        shot(session, main, f"look-{case}-main")
        for name, rect in MAIN_BUTTONS.items():
            screen.text(main, rect, f"main: button {name}", inset=(14, 7))
        bases = {screen.text(main, rect, f"main: target {i + 1}") for i, rect in enumerate(TARGETS)}
        bases.add(screen.text(main, ENTRIES[0], "main: entry 1 (typed)"))
        bases |= {screen.background(screen.place(main, rect)) for rect in ENTRIES[1:]}
        screen.measured.append(("main: the boxes' bases", len(bases), sorted(bases)))
        if len(bases) != 1:
            screen.failures.append(f"main: the drill's boxes come in {len(bases)} looks: {sorted(bases)}")
        for name, rect in STATUS.items():
            screen.text(main, rect, f"main: {name}", inset=(1, 1))

        for name, (size, opener, closer, texts) in DIALOGS.items():
            click(session, screen, main, MAIN_BUTTONS[opener])
            dialog = window_of(session, size, scale)
            shot(session, dialog, f"look-{case}-{name}")
            for what, rect in texts.items():
                screen.text(dialog, rect, f"{name}: {what}", inset=(14, 7) if what == "确定" else (3, 3))
            click(session, screen, dialog, closer)
            window_of(session, size, scale, present=False)
            if name == "options":  # its confirmation asks for the drill again
                chooser = window_of(session, CHOOSER, scale)
                click(session, screen, chooser, CHOOSER_TEST + (1, 1))
                window_of(session, CHOOSER, scale, present=False)

        # A stored length that is no number: the error box at the next test.
        wine(session, "reg", "add", OPTIONS_KEY, "/v", "tmTest", "/d", "abc", "/f")
        click(session, screen, main, MAIN_BUTTONS["测试"])

        def message_box():
            others = [r for r in visible_windows(session)
                      if r[2:] != main[2:] and r[2] > 100 * scale and r[3] > 60 * scale]
            return others[0] if others else None

        box = wait_for("the error box", message_box, timeout=20)
        time.sleep(0.6)
        shot(session, box, f"look-{case}-message")
        bx, by, bw, bh = box
        # The text right of the icon above the button row; the button at the
        # bottom right, as Qt lays the box out.
        unscaled = (bw / scale, bh / scale)
        screen.text(box[:2], (52, 10, unscaled[0] - 62, unscaled[1] - 60), "message: text", inset=(0, 0))
        button = (unscaled[0] - 86, unscaled[1] - 34, 74, 22)
        screen.text(box[:2], button, "message: button", inset=(14, 6))
        click(session, screen, box[:2], button)
        wait_for("the error box to close", lambda: message_box() is None, timeout=10)
        click(session, screen, main, MAIN_BUTTONS["退出"])
        wait_for("the program to end", lambda: program.poll() is not None, timeout=20)
    except BaseException:
        print(f"--- {case}: Wine's output:\n{session.log('moravel-' + case)}", file=sys.stderr)
        raise
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(timeout=10)
    return screen


def main():
    began = time.monotonic()
    chosen = os.environ.get("MORAVEL_LOOK_CASES")
    cases = [case for case in CASES if not chosen or case[0] in chosen.split(",")]
    failures = []
    try:
        # Room for the windows at 144 DPI wherever Wine puts them.
        with Session(screen="1600x1200") as session, tempfile.TemporaryDirectory(prefix="moravel-look-") as folder:
            quiet(session)
            saved = {key: exported(session, folder, key) for key in (COLOURS, DESKTOP, THEME)}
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
    except Exception as error:
        import traceback

        traceback.print_exc()
        print(f"FAIL ({time.monotonic() - began:.1f} s): {error}")
        return 1
    print(f"PASS ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
