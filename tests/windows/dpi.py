#!/usr/bin/env python3
"""Every window on the screen at Windows' larger text sizes, under Wine.

On a 1024x768 screen with a window manager (openbox, which frames windows as
a desktop does), at 120 and 144 DPI (the account's LogPixels, as Windows'
display settings set them at 125 % and 150 %), and on a 1366x768 laptop
screen at 192 DPI (200 %), moravel.exe shows each of its six windows: the
chooser, the main window, the result window, the time dialog, the options
dialog and the About box. Each must lie on the screen's work area (the whole
screen here: no panel), frame included, and keep its size (the client area's
times the scale); only the main window, taller than 1366x768 at 192 DPI, is
made lower, no lower than its layout shows every control whole. The extents
are the X server's. A picture of each goes to
$MORAVEL_SHOTS/dpi<DPI>-<window>.png.

Environment (set by CTest): MORAVEL_EXE, MORAVEL_WINE, WINEPREFIX,
MORAVEL_SHOTS.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.options import REGISTRY_KEY, stored  # noqa: E402
from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.waiting import wait_for, wait_steady  # noqa: E402
from moravel_testing.wine import WINE, click, import_values, on_indicator, option_lines, wine_env  # noqa: E402
from moravel_testing.xsession import Session, titled_top_levels  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
SHOTS = os.environ.get("MORAVEL_SHOTS")
DESKTOP = r"HKCU\Control Panel\Desktop"
DESKTOP_KEY = r"HKEY_CURRENT_USER\Control Panel\Desktop"
# (screen, DPI)
CASES = (((1024, 768), 120), ((1024, 768), 144), ((1366, 768), 192))
# The main window's least client height, its layout whole (forms/mainForm.ui):
# the button bar's room below the buttons and the drill area's empty foot
# given up.
LEAST_MAIN_HEIGHT = 356

TITLES = {"chooser": "Moravel", "main": "Moravel", "result": "测试结果", "time": "时间设置", "options": "选项设置",
          "about": "关于"}


def showing(session, title):
    """Whether a window of that title is mapped; a window that goes while
    it is looked at counts as still there (the next look decides)."""
    from Xlib import error

    try:
        return bool(session.top_levels(title))
    except error.XError:
        return True


def fits_size(name, width, height, scale):
    """Whether a client area of that size is the window's at this scale:
    its own, or for the main window, lower down to its least height."""
    size = forms.size(name, scale)
    least = round(LEAST_MAIN_HEIGHT * scale) if name == "main" else size[1]
    return abs(width - size[0]) <= 2 and least - 2 <= height <= size[1] + 2


def placed(session, name, scale):
    """The window's outer extents (frame included), its client area's
    origin and its client area's size, once it is on screen:
    (x, y, width, height), (cx, cy), (cw, ch)."""
    from Xlib import display

    size = forms.size(name, scale)

    def find():
        from Xlib import error

        screen = display.Display(session.env["DISPLAY"])
        try:
            root = screen.screen().root
            for top, client in titled_top_levels(screen, TITLES[name]):
                geometry = client.get_geometry()
                if not fits_size(name, geometry.width, geometry.height, scale):
                    continue  # the chooser and the main window share a title
                origin = client.translate_coords(root, 0, 0)
                outer = top.get_geometry()
                if name != "chooser" and (outer.width, outer.height) == (geometry.width, geometry.height):
                    return None  # not framed yet: the window manager places it then
                return ((outer.x, outer.y, outer.width, outer.height), (-origin.x, -origin.y),
                        (geometry.width, geometry.height))
        except error.XError:
            return None  # a window went while it was looked at: look again
        finally:
            screen.close()
        return None

    return wait_steady(f"the {name} window ({size[0]}x{size[1]}), framed and settled", find, 0.5, timeout=30)


def check(session, screen, name, scale, log):
    """The window's client area's origin and size, once it is checked."""
    outer, client, inside = placed(session, name, scale)
    x, y, width, height = outer
    log.append(f"{name}: {width}x{height} at {x},{y} (client {inside[0]}x{inside[1]})")
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        left, top = max(0, x), max(0, y)
        right, bottom = min(screen[0], x + width), min(screen[1], y + height)
        write_png(os.path.join(SHOTS, f"dpi{round(96 * scale)}-{name}.png"),
                  grab(session.env["DISPLAY"], left, top, right - left, bottom - top), right - left, bottom - top)
    expected = forms.size(name, scale)
    # Not resized (but for the main window made lower, found so above); a
    # frame only adds to the client area.
    assert expected[0] - 2 <= width <= expected[0] + 20 and inside[1] - 2 <= height <= inside[1] + 60, \
        f"{name}: {width}x{height}, its client area {expected[0]}x{expected[1]} at this scale"
    assert 0 <= x and 0 <= y and x + width <= screen[0] and y + height <= screen[1], \
        f"{name}: {width}x{height} at {x},{y} is not on the {screen[0]}x{screen[1]} work area"
    return client, inside


def button_on(inside, rect, scale):
    """Where a main window's button is clicked: its designed place, or, in
    a window made lower, as far up as the button bar went (the bar keeps
    15 px below the buttons' middle)."""
    x, y, w, h = rect
    middle = min(y + h // 2, round(inside[1] / scale) - 15)
    return x + w // 2, middle, 1, 1


def every_window(session, screen, dpi, log):
    scale = dpi / 96
    env = wine_env(session)
    buttons = forms.main_buttons()
    program = session.spawn(f"moravel-{dpi}", [WINE, EXE], env)
    try:
        chooser, _ = check(session, screen, "chooser", scale, log)
        click(session, chooser, on_indicator(forms.rect("chooser", "rbTest")), scale)
        main, inside = check(session, screen, "main", scale, log)
        # The stored test length is 3 s: the result comes by itself.
        check(session, screen, "result", scale, log)
        session.close_window(TITLES["result"])
        wait_for("the result window to close", lambda: not showing(session, TITLES["result"]))

        click(session, main, button_on(inside, buttons["练习"], scale), scale)
        dialog, _ = check(session, screen, "time", scale, log)
        click(session, dialog, forms.rect("time", "btnConfirm"), scale)
        wait_for("the time dialog to close", lambda: not showing(session, TITLES["time"]))

        click(session, main, button_on(inside, buttons["关于"], scale), scale)
        dialog, _ = check(session, screen, "about", scale, log)
        click(session, dialog, forms.rect("about", "OKButton"), scale)
        wait_for("the About box to close", lambda: not showing(session, TITLES["about"]))

        click(session, main, button_on(inside, buttons["选项"], scale), scale)
        check(session, screen, "options", scale, log)
        session.close_window(TITLES["options"])
        wait_for("the options dialog to close", lambda: not showing(session, TITLES["options"]))

        click(session, main, button_on(inside, buttons["退出"], scale), scale)
        wait_for("the program to end", lambda: program.poll() is not None, timeout=30)
    except BaseException:
        print(f"--- Wine's output:\n{session.log(f'moravel-{dpi}')}", file=sys.stderr)
        raise
    finally:
        if program.poll() is None:
            program.kill()


def run(session, *argv, check_status=True):
    return subprocess.run([WINE, *argv], env=wine_env(session), capture_output=True, timeout=60,
                          check=check_status)


def on_screen(screen, dpis, log):
    """Every window at each DPI on an X screen of that size; a failure
    raises."""
    with Session(screen=f"{screen[0]}x{screen[1]}", window_manager=True) as session:
        env = wine_env(session)
        before = run(session, "reg", "query", DESKTOP, "/v", "LogPixels", check_status=False).stdout.decode()
        before = before.split()[-1] if "REG_DWORD" in before else None
        try:
            for dpi in dpis:
                # Wine reads the DPI when its processes start.
                subprocess.run(["wineserver", "-w"], env=env, timeout=60, check=True)
                # One import: each run of reg.exe costs seconds under Wine.
                import_values(session, session.folder,
                              [(DESKTOP_KEY, [f'"LogPixels"=dword:{dpi:08x}']), (REGISTRY_KEY, None),
                               (REGISTRY_KEY, option_lines(stored(tmTest="3")))])
                log.append(f"{dpi} DPI on {screen[0]}x{screen[1]}:")
                every_window(session, screen, dpi, log)
        finally:
            # Whatever a failure left running ends with the prefix's server.
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)
            subprocess.run(["wineserver", "-w"], env=env, timeout=60)
            pixels = f'"LogPixels"=dword:{int(before, 0):08x}' if before else '"LogPixels"=-'
            import_values(session, session.folder, [(DESKTOP_KEY, [pixels]), (REGISTRY_KEY, None)])


def main():
    def every_case():
        log = []
        screens = {}
        for screen, dpi in CASES:
            screens.setdefault(screen, []).append(dpi)
        try:
            for screen, dpis in screens.items():
                on_screen(screen, dpis, log)
        finally:
            print("\n".join(log))

    return run_test(every_case)


if __name__ == "__main__":
    sys.exit(main())
