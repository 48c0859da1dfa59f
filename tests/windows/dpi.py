#!/usr/bin/env python3
"""Every window on the screen at Windows' larger text sizes, under Wine.

On a 1024x768 screen with a window manager (openbox, which frames windows as
a desktop does), at 120 and 144 DPI (the account's LogPixels, as Windows'
display settings set them at 125 % and 150 %), moravel.exe shows each of its
six windows: the chooser, the main window, the result window, the time
dialog, the options dialog and the About box. Each must lie on the screen's
work area (the whole screen here: no panel), frame included, and keep its
size (the client area's times the scale). The extents are the X server's. A
picture of each goes to $MORAVEL_SHOTS/dpi<DPI>-<window>.png.

Environment (set by CTest): MORAVEL_EXE, MORAVEL_WINE, WINEPREFIX,
MORAVEL_SHOTS.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.options import SHORT_REGISTRY_KEY as KEY, stored  # noqa: E402
from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.waiting import wait_for, wait_steady  # noqa: E402
from moravel_testing.wine import WINE, click, on_indicator, wine_env  # noqa: E402
from moravel_testing.xsession import Session, titled_top_levels  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
SHOTS = os.environ.get("MORAVEL_SHOTS")
DESKTOP = r"HKCU\Control Panel\Desktop"
SCREEN = (1024, 768)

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


def placed(session, name, scale):
    """The window's outer extents (frame included) and its client area's
    origin, once it is on screen: (x, y, width, height), (cx, cy)."""
    from Xlib import display

    size = forms.size(name, scale)

    def find():
        from Xlib import error

        screen = display.Display(session.env["DISPLAY"])
        try:
            root = screen.screen().root
            for top, client in titled_top_levels(screen, TITLES[name]):
                geometry = client.get_geometry()
                if abs(geometry.width - size[0]) > 2 or abs(geometry.height - size[1]) > 2:
                    continue  # the chooser and the main window share a title
                origin = client.translate_coords(root, 0, 0)
                outer = top.get_geometry()
                if name != "chooser" and (outer.width, outer.height) == (geometry.width, geometry.height):
                    return None  # not framed yet: the window manager places it then
                return (outer.x, outer.y, outer.width, outer.height), (-origin.x, -origin.y)
        except error.XError:
            return None  # a window went while it was looked at: look again
        finally:
            screen.close()
        return None

    return wait_steady(f"the {name} window ({size[0]}x{size[1]}), framed and settled", find, 0.5, timeout=30)


def check(session, name, scale, log):
    outer, client = placed(session, name, scale)
    x, y, width, height = outer
    log.append(f"{name}: {width}x{height} at {x},{y}")
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        left, top = max(0, x), max(0, y)
        right, bottom = min(SCREEN[0], x + width), min(SCREEN[1], y + height)
        write_png(os.path.join(SHOTS, f"dpi{round(96 * scale)}-{name}.png"),
                  grab(session.env["DISPLAY"], left, top, right - left, bottom - top), right - left, bottom - top)
    expected = forms.size(name, scale)
    # Not resized; a frame only adds to the client area.
    assert expected[0] - 2 <= width <= expected[0] + 20 and expected[1] - 2 <= height <= expected[1] + 60, \
        f"{name}: {width}x{height}, its client area {expected[0]}x{expected[1]} at this scale"
    assert 0 <= x and 0 <= y and x + width <= SCREEN[0] and y + height <= SCREEN[1], \
        f"{name}: {width}x{height} at {x},{y} is not on the {SCREEN[0]}x{SCREEN[1]} work area"
    return client


def every_window(session, dpi, log):
    scale = dpi / 96
    env = wine_env(session)
    buttons = forms.main_buttons()
    program = session.spawn(f"moravel-{dpi}", [WINE, EXE], env)
    try:
        chooser = check(session, "chooser", scale, log)
        click(session, chooser, on_indicator(forms.rect("chooser", "rbTest")), scale)
        main = check(session, "main", scale, log)
        # The stored test length is 3 s: the result comes by itself.
        check(session, "result", scale, log)
        session.close_window(TITLES["result"])
        wait_for("the result window to close", lambda: not showing(session, TITLES["result"]))

        click(session, main, buttons["练习"], scale)
        dialog = check(session, "time", scale, log)
        click(session, dialog, forms.rect("time", "btnConfirm"), scale)
        wait_for("the time dialog to close", lambda: not showing(session, TITLES["time"]))

        click(session, main, buttons["关于"], scale)
        dialog = check(session, "about", scale, log)
        click(session, dialog, forms.rect("about", "OKButton"), scale)
        wait_for("the About box to close", lambda: not showing(session, TITLES["about"]))

        click(session, main, buttons["选项"], scale)
        check(session, "options", scale, log)
        session.close_window(TITLES["options"])
        wait_for("the options dialog to close", lambda: not showing(session, TITLES["options"]))

        click(session, main, buttons["退出"], scale)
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


def main():
    def every_dpi():
        log = []
        with Session(screen=f"{SCREEN[0]}x{SCREEN[1]}", window_manager=True) as session:
            env = wine_env(session)
            before = run(session, "reg", "query", DESKTOP, "/v", "LogPixels", check_status=False).stdout.decode()
            before = before.split()[-1] if "REG_DWORD" in before else None
            try:
                for dpi in (120, 144):
                    # Wine reads the DPI when its processes start.
                    subprocess.run(["wineserver", "-w"], env=env, timeout=60, check=True)
                    run(session, "reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
                    run(session, "reg", "delete", KEY, "/f", check_status=False)
                    for name, value in stored(tmTest="3").items():
                        run(session, "reg", "add", KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f")
                    log.append(f"{dpi} DPI:")
                    every_window(session, dpi, log)
            finally:
                # Whatever a failure left running ends with the prefix's server.
                subprocess.run(["wineserver", "-k"], env=env, timeout=60)
                subprocess.run(["wineserver", "-w"], env=env, timeout=60)
                if before:
                    run(session, "reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                        str(int(before, 0)), "/f")
                else:
                    run(session, "reg", "delete", DESKTOP, "/v", "LogPixels", "/f", check_status=False)
                run(session, "reg", "delete", KEY, "/f", check_status=False)
                print("\n".join(log))

    return run_test(every_dpi)


if __name__ == "__main__":
    sys.exit(main())
