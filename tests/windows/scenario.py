#!/usr/bin/env python3
"""moravel.exe under Wine on a private Xvfb, driven with real X input.

Wine offers no accessibility bus, so the program is read from its windows'
pixels, from the registry of the scratch prefix (`wine reg query`) and from
the targets it draws, which the helper targets.exe prints from the same
seed. Clicks go to the places the form descriptions give the controls.

One scenario, in the order a person would meet the windows:
  1. a fresh account: the chooser; 测试 picked; the first drill start writes
     the six defaults to the registry;
  2. options changed in the registry by another program (reg add): a test
     started from its button reads them; a row typed on the keypad is
     scored right (no flag, a new row drawn), a wrong entry raises the red
     flag; the test ends in the result window;
  3. the options dialog writes back what it shows, the About box and the
     time dialog open and close, 退出 ends the program;
  4. the registry holds the options afterwards.
A picture of every window (scale 1) goes to $MORAVEL_SHOTS.

Environment: MORAVEL_EXE, MORAVEL_TARGETS_EXE, MORAVEL_WINE, WINEPREFIX
(set by CTest).
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))

from harness import KEYPAD, Session, grab, wait_for, write_png  # noqa: E402
from tour import visible_windows  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
TARGETS_EXE = os.environ["MORAVEL_TARGETS_EXE"]
WINE = os.environ.get("MORAVEL_WINE", "wine")
SHOTS = os.environ.get("MORAVEL_SHOTS")
KEY = r"HKCU\Software\Halvorn\Moravel"

# Client sizes and control places of the form descriptions (forms/*.ui).
CHOOSER = (471, 349)
MAIN = (577, 382)
OPTIONS = (362, 329)
ABOUT = (298, 193)
TIME = (177, 109)
RESULT = (247, 191)
CHOOSER_TEST = (176 + 8, 41 + 128 + 8)          # rbTest in Panel2
MAIN_TARGETS = (1 + 18, 42 + 96, 536, 25)       # edtRONum1 .. edtRONum5 in Panel1
MAIN_FLAG = (1 + 200, 42 + 208, 156, 41)        # stFlagError
MAIN_BUTTONS = {name: (1 + x + 40, 329 + 17 + 12) for name, x in
                (("练习", 32), ("测试", 136), ("选项", 240), ("关于", 352), ("退出", 456))}
OPTIONS_CONFIRM = (136 + 37, 296 + 12)
ABOUT_OK = (111 + 37, 164 + 12)
TIME_CONFIRM = (48 + 37, 72 + 12)


def wine_env(session):
    env = dict(session.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.pop("QT_QPA_PLATFORM", None)
    return env


def wine(session, *argv, check=True):
    return subprocess.run([WINE, *argv], env=wine_env(session), capture_output=True, timeout=60, check=check)


def registry(session):
    """The key's values as reg.exe lists them: {name: (type, data)}."""
    result = wine(session, "reg", "query", KEY, check=False)
    values = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2])
    return values


def windows(session, size):
    """Mapped X windows of Wine's whose size is the client size given."""
    return [(x, y) for x, y, width, height in visible_windows(session) if (width, height) == size]


def window(session, name, size, present=True, timeout=20):
    """The screen position of the client area of the one window of that size."""
    if present:
        return wait_for(f"the {name}", lambda: (windows(session, size) or [None])[0], timeout=timeout)
    wait_for(f"the {name} to close", lambda: not windows(session, size), timeout=timeout)
    return None


def click(session, origin, place):
    x, y = origin[0] + place[0], origin[1] + place[1]
    session.x("xdotool", "mousemove", str(x), str(y), "click", "1")
    session.x("xdotool", "mousemove", "0", "0")


def keypad(session, origin, text):
    """Types on the keypad by keycode (NumLock is on) into the window at origin;
    a line feed is keypad Enter. Without a window manager the X focus follows
    the pointer, so the pointer rests on the window (on its status panel)."""
    session.x("xdotool", "mousemove", str(origin[0] + 300), str(origin[1] + 60))
    session.x("xdotool", "key", "--delay", "60", *[str(session.keycode(KEYPAD[c])) for c in text])


def area(session, origin, rect):
    x, y, width, height = rect
    return grab(session.env["DISPLAY"], origin[0] + x, origin[1] + y, width, height)


def red_pixels(rgb):
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 180 and rgb[i + 1] < 80 and rgb[i + 2] < 80)


def shot(session, origin, size, name):
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    write_png(os.path.join(SHOTS, name + ".png"), area(session, origin, (0, 0) + size), *size)


def open_and_close(session, main, button, name, size, close_at, picture):
    """Opens a dialog with a button of the main window, takes its picture and
    closes it with the button at close_at."""
    click(session, main, MAIN_BUTTONS[button])
    dialog = window(session, name, size)
    time.sleep(0.5)  # painted
    shot(session, dialog, size, picture)
    click(session, dialog, close_at)
    window(session, name, size, present=False)


def targets(session, count):
    lines = wine(session, TARGETS_EXE, "1", str(count)).stdout.decode().split()
    assert len(lines) == count, lines
    return lines


def scenario(session):
    # Programs of the prefix that run on another display (an earlier test's)
    # would take this one's windows: wait until the prefix's Wine has ended.
    subprocess.run(["wineserver", "-w"], env=wine_env(session), timeout=60, check=True)
    wine(session, "reg", "delete", KEY, "/f", check=False)
    assert registry(session) == {}, registry(session)
    drawn = targets(session, 20)

    program = session.spawn("moravel", [WINE, EXE], wine_env(session))
    chooser = window(session, "mode chooser", CHOOSER, timeout=60)
    time.sleep(0.5)  # painted
    shot(session, chooser, CHOOSER, "chooser")
    click(session, chooser, CHOOSER_TEST)
    window(session, "mode chooser", CHOOSER, present=False)
    main = window(session, "main window", MAIN)

    # 1. The first drill start wrote the defaults, isFirstUse last.
    defaults = {"dataOT": "1", "speedOT": "1", "isMaskNotNumKey": "true", "tmTest": "600", "tmDelay": "100",
                "isFirstUse": "false"}
    wait_for("the defaults in the registry", lambda: registry(session) == {k: ("REG_SZ", v) for k, v in
                                                                            defaults.items()})

    # 2. Options stored by another program, read at the next drill start.
    wine(session, "reg", "add", KEY, "/v", "tmDelay", "/t", "REG_SZ", "/d", "3000", "/f")
    wine(session, "reg", "add", KEY, "/v", "tmTest", "/t", "REG_SZ", "/d", "12", "/f")
    click(session, main, MAIN_BUTTONS["测试"])
    time.sleep(0.5)
    shot(session, main, MAIN, "main")
    # The first test drew targets 0-4, this one 5-9.
    row = area(session, main, MAIN_TARGETS)
    for target in drawn[5:10]:
        keypad(session, main, target + "\n")
        time.sleep(0.15)
        assert red_pixels(area(session, main, MAIN_FLAG)) == 0, f"{target} was flagged"
    wait_for("a new row", lambda: area(session, main, MAIN_TARGETS) != row)
    shot(session, main, MAIN, "main-new-row")

    keypad(session, main, drawn[10] + "9\n")  # one digit too many
    wait_for("the error flag", lambda: red_pixels(area(session, main, MAIN_FLAG)) > 200, timeout=2)
    shot(session, main, MAIN, "main-flag")

    result = window(session, "result window", RESULT, timeout=20)
    time.sleep(0.5)
    shot(session, result, RESULT, "result")
    session.close_window("测试结果")
    window(session, "result window", RESULT, present=False)

    # 3. The options dialog writes back what it shows.
    click(session, main, MAIN_BUTTONS["选项"])
    options = window(session, "options dialog", OPTIONS)
    time.sleep(0.5)
    shot(session, options, OPTIONS, "options")
    click(session, options, OPTIONS_CONFIRM)
    chooser = window(session, "mode chooser", CHOOSER)
    time.sleep(0.3)
    click(session, chooser, CHOOSER_TEST)
    window(session, "mode chooser", CHOOSER, present=False)

    open_and_close(session, main, "关于", "About box", ABOUT, ABOUT_OK, "about")
    open_and_close(session, main, "练习", "time dialog", TIME, TIME_CONFIRM, "time")

    click(session, main, MAIN_BUTTONS["退出"])
    wait_for("the program to end", lambda: program.poll() is not None, timeout=20)

    # 4. The options afterwards, as the registry holds them.
    stored = dict(defaults, tmDelay="3000", tmTest="12")
    assert registry(session) == {k: ("REG_SZ", v) for k, v in stored.items()}, registry(session)


def main():
    began = time.monotonic()
    try:
        with Session() as session:
            try:
                scenario(session)
            except BaseException:
                print(f"--- Wine's output:\n{session.log('moravel')}", file=sys.stderr)
                raise
    except Exception as error:
        import traceback

        traceback.print_exc()
        print(f"FAIL ({time.monotonic() - began:.1f} s): {type(error).__name__}: {error}")
        return 1
    print(f"PASS ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
