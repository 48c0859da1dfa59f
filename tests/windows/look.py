#!/usr/bin/env python3
"""moravel.exe readable under Windows' dark system colours, under Wine on a
private Xvfb, measured from the screen's pixels.

The account's colours are set as a high-contrast black scheme sets them
(Window and ButtonFace black, WindowText and ButtonText white), with Wine's
visual style on (its default) and off, at 96 and 144 DPI; and left as they
are (the light look) for comparison. In each:
  - the five command buttons' text reads on their face (4.5:1 or more);
  - the targets' text reads on their boxes, and every box of the drill
    (targets and entries) has one base;
  - the remaining time reads on the blue-grey fill;
  - the error message box's text and its OK button read.
A picture of the main window and of the message box of each case goes to
$MORAVEL_SHOTS (look-<case>-main.png, look-<case>-message.png).

Environment: MORAVEL_EXE, MORAVEL_WINE, WINEPREFIX (set by CTest).
"""

import collections
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))

from harness import Session, grab, wait_for, write_png  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
WINE = os.environ.get("MORAVEL_WINE", "wine")
SHOTS = os.environ.get("MORAVEL_SHOTS")
KEY = r"HKCU\Software\Halvorn\Moravel"
COLOURS = r"HKCU\Control Panel\Colors"
DESKTOP = r"HKCU\Control Panel\Desktop"
THEME = r"HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager"
READABLE = 4.5

# As Windows' High Contrast Black sets them.
DARK = {"Window": "0 0 0", "WindowText": "255 255 255", "ButtonFace": "0 0 0", "ButtonText": "255 255 255",
        "Background": "0 0 0", "Menu": "0 0 0", "MenuText": "255 255 255", "InfoWindow": "0 0 0",
        "InfoText": "255 255 255", "GrayText": "63 243 63", "Hilight": "26 235 255", "HilightText": "0 0 0",
        "ButtonHilight": "255 255 255", "ButtonLight": "192 192 192", "ButtonShadow": "128 128 128",
        "ButtonDkShadow": "255 255 255", "WindowFrame": "255 255 255"}

# Client size and places of the form description (forms/mainForm.ui), at 96 DPI.
CHOOSER = (471, 349)
MAIN = (577, 382)
CHOOSER_TEST = (176 + 8, 41 + 128 + 8)
BUTTONS = {name: (1 + x, 329 + 17, 80, 25) for name, x in
           (("练习", 32), ("测试", 136), ("选项", 240), ("关于", 352), ("退出", 456))}
TARGETS = [(1 + 18 + 120 * i, 42 + 96, 80, 25) for i in range(5)]
ENTRIES = [(1 + 18 + 120 * i, 42 + 160, 80, 25) for i in range(5)]
TIME_LEFT = (1 + 16, 42 + 64, 134, 23)

CASES = [  # name, dark colours, visual style, DPI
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
    return subprocess.run([WINE, *argv], env=wine_env(session), capture_output=True, timeout=60, check=check)


def query(session, key, name):
    out = wine(session, "reg", "query", key, "/v", name, check=False).stdout.decode(errors="replace")
    for line in out.splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[0] == name:
            return parts[1], parts[2]
    return None


def put(session, key, name, value):
    """Sets a value ((type, data), or None to delete it)."""
    if value is None:
        wine(session, "reg", "delete", key, "/v", name, "/f", check=False)
    else:
        kind, data = value
        if kind == "REG_DWORD" and data.startswith("0x"):
            data = str(int(data, 16))
        wine(session, "reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")


class Screen:
    def __init__(self, session, origin, scale, case):
        self.session, self.origin, self.scale, self.case = session, origin, scale, case
        self.measured = []

    def box(self, rect):
        x, y, w, h = rect
        s = self.scale
        return (self.origin[0] + round(x * s), self.origin[1] + round(y * s), round(w * s), round(h * s))

    def pixels(self, screen_rect):
        x, y, w, h = screen_rect
        rgb = grab(self.session.env["DISPLAY"], x, y, w, h)
        return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]

    def text_contrast(self, screen_rect, what):
        """The background is the commonest colour; the text's contrast is the
        one a twentieth of the other pixels reach, a dozen at least."""
        pixels = self.pixels(screen_rect)
        background = collections.Counter(pixels).most_common(1)[0][0]
        ratios = sorted((contrast(background, p) for p in pixels if p != background), reverse=True)
        ratio = ratios[min(len(ratios) - 1, max(12, len(ratios) // 20))] if len(ratios) >= 12 else 1.0
        self.measured.append(f"{self.case}: {what}: {ratio:.2f}:1 on {background}")
        assert ratio >= READABLE, f"{self.case}: {what}: text at {ratio:.2f}:1 on {background} in {screen_rect}"
        return background

    def base(self, screen_rect):
        return collections.Counter(self.pixels(screen_rect)).most_common(1)[0][0]


def inset(rect, dx, dy):
    x, y, w, h = rect
    return x + dx, y + dy, w - 2 * dx, h - 2 * dy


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


def window_of(session, size, scale):
    want = (size[0] * scale, size[1] * scale)
    for x, y, w, h in visible_windows(session):
        if abs(w - want[0]) <= 2 and abs(h - want[1]) <= 2:
            return x, y, w, h
    return None


def click(session, x, y):
    session.x("xdotool", "mousemove", str(round(x)), str(round(y)), "click", "1")
    session.x("xdotool", "mousemove", "0", "0")


def shot(session, rect, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        x, y, w, h = rect
        write_png(os.path.join(SHOTS, name + ".png"), grab(session.env["DISPLAY"], x, y, w, h), w, h)


def run_case(session, case, dark, style, dpi):
    print(f"case {case}", flush=True)
    scale = dpi / 96
    wine(session, "reg", "add", COLOURS, "/f")
    for name, value in DARK.items():
        put(session, COLOURS, name, ("REG_SZ", value) if dark else None)
    put(session, THEME, "ThemeActive", ("REG_SZ", "1" if style else "0"))
    put(session, DESKTOP, "LogPixels", ("REG_DWORD", str(dpi)))
    wine(session, "reg", "delete", KEY, "/f", check=False)
    wine(session, "reg", "add", KEY, "/v", "isFirstUse", "/t", "REG_SZ", "/d", "false", "/f")
    for name, value in (("dataOT", "1"), ("speedOT", "1"), ("isMaskNotNumKey", "true"), ("tmTest", "600"),
                        ("tmDelay", "100")):
        wine(session, "reg", "add", KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f")
    subprocess.run(["wineserver", "-w"], env=wine_env(session), timeout=60, check=True)

    print("registry set", flush=True)
    program = session.spawn(f"moravel-{case}", [WINE, EXE], wine_env(session))
    try:
        chooser = wait_for("the chooser", lambda: window_of(session, CHOOSER, scale), timeout=60)
        time.sleep(0.5)
        click(session, chooser[0] + CHOOSER_TEST[0] * scale, chooser[1] + CHOOSER_TEST[1] * scale)
        main = wait_for("the main window", lambda: window_of(session, MAIN, scale), timeout=30)
        time.sleep(0.8)  # painted
        shot(session, main, f"look-{case}-main")
        screen = Screen(session, main[:2], scale, case)
        for name, rect in BUTTONS.items():
            screen.text_contrast(screen.box(inset(rect, 8, 5)), f"button {name}")
        bases = {screen.text_contrast(screen.box(inset(rect, 3, 3)), f"target {i + 1}")
                 for i, rect in enumerate(TARGETS)}
        bases |= {screen.base(screen.box(inset(rect, 3, 3))) for rect in ENTRIES}
        screen.measured.append(f"{case}: box bases {sorted(bases)}")
        assert len(bases) == 1, f"{case}: the boxes come in {len(bases)} looks: {bases}"
        screen.text_contrast(screen.box(TIME_LEFT), "time left")

        # A stored length that is no number: the error box at the next start.
        wine(session, "reg", "add", KEY, "/v", "tmTest", "/t", "REG_SZ", "/d", "abc", "/f")
        x, y, w, h = BUTTONS["测试"]
        click(session, main[0] + (x + w / 2) * scale, main[1] + (y + h / 2) * scale)

        def message_box():
            others = [r for r in visible_windows(session) if r[2:] != main[2:] and r[2] > 100 * scale
                      and r[3] > 60 * scale]
            return others[0] if others else None

        box = wait_for("the error box", message_box, timeout=20)
        time.sleep(0.8)
        shot(session, box, f"look-{case}-message")
        bx, by, bw, bh = box
        s = scale
        # The text right of the icon, above the button row; the OK button at
        # the bottom right.
        screen.text_contrast((bx + round(60 * s), by + round(12 * s), bw - round(70 * s), bh - round(70 * s)),
                             "message text")
        screen.text_contrast((bx + bw - round(80 * s), by + bh - round(33 * s), round(60 * s), round(17 * s)),
                             "message OK")
        session.x("xdotool", "key", "Return")
        wait_for("the error box to close", lambda: message_box() is None, timeout=10)
        x, y, w, h = BUTTONS["退出"]
        click(session, main[0] + (x + w / 2) * scale, main[1] + (y + h / 2) * scale)
        wait_for("the program to end", lambda: program.poll() is not None, timeout=20)
        return screen.measured
    finally:
        if program.poll() is None:
            program.kill()


def main():
    began = time.monotonic()
    measured = []
    try:
        with Session() as session:
            saved = {name: query(session, COLOURS, name) for name in DARK}
            saved_theme = query(session, THEME, "ThemeActive")
            saved_dpi = query(session, DESKTOP, "LogPixels")
            failures = []
            try:
                for case in CASES:
                    try:
                        measured += run_case(session, *case)
                    except Exception as error:
                        failures.append(f"{case[0]}: {error}")
                        print(f"--- Wine's output:\n{session.log('moravel-' + case[0])}", file=sys.stderr)
            finally:
                for name, value in saved.items():
                    put(session, COLOURS, name, value)
                put(session, THEME, "ThemeActive", saved_theme)
                put(session, DESKTOP, "LogPixels", saved_dpi)
                wine(session, "reg", "delete", KEY, "/f", check=False)
            print("\n".join(measured))
            assert not failures, "\n".join(failures)
    except Exception as error:
        print(f"FAIL ({time.monotonic() - began:.1f} s): {error}")
        return 1
    print(f"PASS ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
