#!/usr/bin/env python3
"""Every window on screens smaller than the designed places assume, on a
real X display: each window stays where it was designed when it fits the
screen, and is otherwise moved (not resized) just enough to fit, its
top-left corner first. The extents are the X server's, frame included where
a window manager (openbox) frames the windows.

    test_screen.py windows_fit_800x600
    test_screen.py --list
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.program import (end_empty_exercise, main_window, start, wait_chooser_closed,  # noqa: E402
                                     wrong_length_box)
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import retried, wait_for, wait_until  # noqa: E402

# Designed outer places (the program's) and client sizes (the forms'); the
# About box is centred on the screen. The chooser and, without a window
# manager, every window have no frame.
CHOOSER = ((299, 177), forms.size("chooser"))
MAIN = ((272, 217), forms.size("main"))
OPTIONS = ((245, 177), forms.size("options"))
TIME = ((441, 291), forms.size("time"))
RESULT = ((379, 223), forms.size("result"))
ABOUT_SIZE = forms.size("about")


def within(area, wanted, outer):
    """Where a window should end up (the rule, per axis: the wanted place,
    else just inside the far edge, else at the near edge)."""
    return tuple(max(start, min(w, start + size - o)) for w, o, start, size in zip(wanted, outer, area[:2], area[2:]))


def settled(check):
    """A check of a window's place that is retried for a few seconds under a
    window manager: its frame, and the program's fit to it, come after the
    window is mapped."""
    def checked(session, *args, **kwargs):
        log = []

        def attempt():
            del log[:]  # the last attempt's alone
            return check(session, *args[:-1], log, **kwargs)

        try:
            return retried(attempt, 4 if session.window_manager else 0)
        finally:
            args[-1].extend(log)

    return checked


@settled
def check_place(session, title, designed, client, scale, log, area=None):
    """The window of that title is at its designed place, measured from the
    area's top-left corner (the whole screen's, or a monitor's), if that
    fits, else moved just enough; it is never resized; it lies in the area."""
    x, y, width, height = session.top_level(title)
    left, top, screen_width, screen_height = area or (0, 0, *session.screen_size())
    log.append(f"{title} {client}: {width}x{height} at {x},{y}")
    # Not resized: the client area keeps its size (times the scale); a frame
    # only adds to it.
    assert abs(width - client[0] * scale) <= 2 + 20 * session.window_manager, (title, width, client)
    assert abs(height - client[1] * scale) <= 2 + 60 * session.window_manager, (title, height, client)
    if designed is None:  # centred on the screen
        designed = ((screen_width - width) / 2 / scale, (screen_height - height) / 2 / scale)
        # Its first showing centres the client area, before the window
        # manager has told the frame's size.
        slack = (width - client[0] * scale, height - client[1] * scale)
    else:
        slack = (0, 0)
    # The available area is the whole screen here (no panels); positions
    # are in device pixels, rounded at a scale of 1.5.
    expected = within((left, top, screen_width, screen_height),
                      [start + d * scale for start, d in zip((left, top), designed)], (width, height))
    assert abs(x - expected[0]) <= 2 + slack[0] and abs(y - expected[1]) <= 2 + slack[1], \
        f"{title}: at {x},{y}, expected {expected} (designed {designed}, {width}x{height} on {session.screen}" \
        f" at {left},{top})"
    assert left <= x and top <= y and x + width <= left + screen_width and y + height <= top + screen_height, \
        f"{title}: {width}x{height} at {x},{y} is not on the {screen_width}x{screen_height} area at {left},{top}"
    return x, y, width, height


def press(moravel, name, root):
    button = moravel.find("push button", name, root=root)
    assert button is not None, f"no button {name!r}"
    button.queryAction().doAction(0)


def visit_every_window(session, scale=1.0, area=None, move_main_to=None, error_box=False):
    """Shows the six windows one after the other and checks each one's
    place in the area (the whole screen, or the primary monitor); returns
    the places for the scenario's own checks. move_main_to: an area the main
    window is moved to, as a person would, before the dialogs open (they
    still open at their own places). error_box: the time dialog's message
    box is checked to lie in the area too."""
    env = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None
    moravel = start(session, env=env, tmTest="2")
    log = []
    places = {}
    try:
        chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
        places["chooser"] = check_place(session, "Moravel", *CHOOSER, scale, log, area=area)
        test = moravel.find("radio button", "测试", root=chooser)
        test.queryAction().doAction(0)
        wait_chooser_closed(moravel)
        window = wait_for("the main window", lambda: main_window(moravel))
        wait_for("a row of targets", lambda: all(moravel.targets()))
        places["main"] = check_place(session, "Moravel", *MAIN, scale, log, area=area)
        if move_main_to:
            to = (move_main_to[0] + 40, move_main_to[1] + 40)
            session.move_window("Moravel", *to)
            wait_for("the main window moved", lambda: session.top_level("Moravel")[:2] == to)

        moravel.wait("the result window", "dialog", "测试结果", timeout=8)
        places["result"] = check_place(session, "测试结果", *RESULT, scale, log, area=area)
        session.close_window("测试结果")
        wait_for("the result window to close", lambda: moravel.find("dialog", "测试结果") is None)

        press(moravel, "练习", window)
        time_dialog = moravel.wait("the time dialog", "dialog", "时间设置")
        places["time"] = check_place(session, "时间设置", *TIME, scale, log, area=area)
        if error_box:
            box = wrong_length_box(moravel, time_dialog)
            x, y, width, height = wait_for("the message box's place", lambda: moravel.extents(box)[2] > 0 and
                                           moravel.extents(box))
            log.append(f"message box: {width}x{height} at {x},{y}")
            left, top, area_width, area_height = area
            assert left <= x and top <= y and x + width <= left + area_width and y + height <= top + area_height, \
                f"the message box at {x},{y} is not on the monitor at {left},{top}"
            # Closed without a length, the exercise ends at once in a result.
            end_empty_exercise(moravel, box)
        else:
            press(moravel, "确定", time_dialog)
            wait_for("the time dialog to close", lambda: moravel.find("dialog", "时间设置") is None)

        press(moravel, "选项", window)
        moravel.wait("the options dialog", "dialog", "选项设置")
        places["options"] = check_place(session, "选项设置", *OPTIONS, scale, log, area=area)
        session.close_window("选项设置")
        wait_for("the options dialog to close", lambda: moravel.find("dialog", "选项设置") is None)

        press(moravel, "关于", window)
        moravel.wait("the About box", "dialog", "关于")
        places["about"] = check_place(session, "关于", None, ABOUT_SIZE, scale, log, area=area)
        session.close_window("关于")
    finally:
        print("\n".join(log))
    return places


def scenario_windows_fit_800x600(session):
    places = visit_every_window(session)
    # The main window alone is too wide: moved left just enough, not down.
    assert places["main"][:2] == (800 - MAIN[1][0], 217), places["main"]
    assert places["chooser"][:2] == (299, 177), places["chooser"]


scenario_windows_fit_800x600.session = dict(screen="800x600")


def scenario_windows_fit_1024x600_framed(session):
    places = visit_every_window(session)
    x, y, width, height = places["main"]
    # Framed, the main window is too tall: its frame ends at the screen's
    # bottom edge, the button row whole; it stays at its designed left.
    assert height > MAIN[1][1] and (x, y + height) == (272, 600), places["main"]
    for name in ("options", "time", "result"):
        assert places[name][3] > forms.size(name)[1], f"{name} has no frame"


scenario_windows_fit_1024x600_framed.session = dict(screen="1024x600", window_manager=True)


def scenario_windows_fit_at_scale_1_5(session):
    places = visit_every_window(session, scale=1.5)
    x, y, width, height = places["main"]
    assert abs(x + width - 1024) <= 2 and abs(y + height - 768) <= 2, places["main"]
    # The chooser too is too large both ways; the options dialog still fits.
    x, y, width, height = places["chooser"]
    assert abs(x + width - 1024) <= 2 and abs(y + height - 768) <= 2, places["chooser"]
    assert places["options"][:2] == (368, 266), places["options"]


def scenario_windows_fit_800x600_framed(session):
    places = visit_every_window(session)
    x, y, width, height = places["main"]
    # Too wide and, framed, too tall: flush with the right and bottom edges.
    assert (x + width, y + height) == (800, 600), places["main"]


scenario_windows_fit_800x600_framed.session = dict(screen="800x600", window_manager=True)


# Monitors of different sizes side by side: the X screen spans them all and
# keeps its own monitor that covers them (as Xvfb and some X servers list
# it). Windows measures a designed place from the primary monitor's top-left
# corner, wherever the other monitors lie; the About box is centred on that
# monitor. "*" marks the X server's primary monitor; without one, Qt takes the
# first monitor the server lists (the first one set here).
def monitors_aligned(align, sizes):
    """Monitors of those sizes left to right, aligned at the top, the bottom
    or the middle: the X screen's size and each monitor's (x, y, w, h)."""
    height = max(h for _, (w, h) in sizes)
    offset = {"top": lambda h: 0, "bottom": lambda h: height - h, "middle": lambda h: (height - h) // 2}[align]
    monitors, x = {}, 0
    for name, (w, h) in sizes:
        monitors[name] = (x, offset(h), w, h)
        x += w
    return f"{x}x{height}", monitors


THREE = [("laptop", (1366, 768)), ("*middle", (1920, 1080)), ("portrait", (1080, 1920))]
TWO = [("laptop", (1366, 768)), ("tall", (1920, 1080))]

# name: (monitors left to right as set, alignment, the monitor the designed
# places belong to, the order in which they are set when not left to right,
# the X output made primary)
MONITOR_LAYOUTS = {
    "three_monitors_top_aligned": (THREE, "top", "middle"),
    "three_monitors_bottom_aligned": (THREE, "bottom", "middle"),
    "three_monitors_middle_aligned": (THREE, "middle", "middle"),
    # No primary: Qt takes the first listed, the portrait screen set first.
    "three_monitors_bottom_aligned_no_primary": ([(n.lstrip("*"), s) for n, s in THREE], "bottom", "portrait",
                                                  ["portrait", "laptop", "middle"]),
    # No primary: the laptop, set first, at the bottom beside the taller
    # screen; the designed places go down with its top edge.
    "two_monitors_bottom_aligned_no_primary": (TWO, "bottom", "laptop"),
    # Xvfb's one output, the whole X screen, made primary: the monitor
    # nearest the screen's origin stands for it.
    "three_monitors_bottom_aligned_primary_output": ([(n.lstrip("*"), s) for n, s in THREE], "bottom", "laptop",
                                                     ["portrait", "middle", "laptop"], "screen"),
}


def set_monitors(session, sizes, align, order=None, primary_output=None):
    screen, monitors = monitors_aligned(align, sizes)
    marked = {name.lstrip("*"): name for name, _ in sizes}
    for name in order or [n.lstrip("*") for n, _ in sizes]:
        x, y, width, height = monitors[marked[name]]
        session.x("xrandr", "--setmonitor", marked[name], f"{width}/300x{height}/200+{x}+{y}", "none")
    if primary_output:
        session.x("xrandr", "--output", primary_output, "--primary")
    listed = session.x("xrandr", "--listmonitors")
    return {name.lstrip("*"): area for name, area in monitors.items()}, listed


def visit_on_monitors(session, sizes, align, primary, order=None, primary_output=None):
    monitors, listed = set_monitors(session, sizes, align, order, primary_output)
    print(listed)
    area = monitors[primary]
    others = [a for name, a in monitors.items() if name != primary]
    # The pointer on another monitor: no place may follow it.
    session.x("xdotool", "mousemove", str(others[0][0] + 100), str(others[0][1] + 100))
    places = visit_every_window(session, area=area, move_main_to=others[-1], error_box=True)
    print({name: place for name, place in places.items()})


def monitor_scenario(*layout):
    return lambda session: visit_on_monitors(session, *layout)


for _name, _layout in MONITOR_LAYOUTS.items():
    _screen = monitors_aligned(_layout[1], _layout[0])[0]
    for _framed in (False, True):
        _scenario = monitor_scenario(*_layout)
        _scenario.session = dict(screen=_screen, window_manager=_framed)
        globals()[f"scenario_windows_on_the_primary_of_{_name}" + ("_framed" if _framed else "")] = _scenario


# A 1366x768 screen at twice the scale, by the desktop's DPI (Xft.dpi, as
# desktops set it) or by Qt's own factor: 683x384 of the program's pixels,
# too low for the main window and a frame. It is made lower, frame included,
# and every button stays whole and on the screen.
BUTTONS = ("练习", "测试", "选项", "关于", "退出")


def main_window_whole_on_a_small_screen(session, env):
    moravel = start(session, env=env, first_use=True)
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    screen_width, screen_height = session.screen_size()
    x, y, width, height = session.top_level("Moravel")
    assert 0 <= x and 0 <= y and x + width <= screen_width and y + height <= screen_height, (x, y, width, height)
    moravel.find("radio button", "测试", root=chooser).queryAction().doAction(0)
    wait_chooser_closed(moravel)
    window = wait_for("the main window", lambda: main_window(moravel))
    scale = 2

    def whole():
        """The window on the screen, frame included, and every button of
        its row inside the window's client area, or what is wrong."""
        x, y, width, height = session.top_level("Moravel")
        inside = moravel.extents(window)
        outside = [name for name in BUTTONS
                   if not within_box(moravel.extents(moravel.find("push button", name, root=window)), inside)]
        on_screen = 0 <= x and 0 <= y and x + width <= screen_width and y + height <= screen_height
        return (on_screen and not outside, (x, y, width, height), inside, outside)

    # Under a window manager the frame, and the fit to it, come after the
    # window is mapped: the last timed look of a showing is 2.5 s after it.
    wait_until(lambda: whole()[0], timeout=4 if session.window_manager else 1, interval=0.1)
    ok, outer, inside, outside = whole()
    print(f"main window {outer[2]}x{outer[3]} at {outer[0]},{outer[1]} (client {inside[2]}x{inside[3]} of its"
          f" own pixels)")
    assert ok, f"the main window {outer} on the {session.screen} screen; buttons not whole in it: {outside}"
    assert inside[2] * scale == MAIN[1][0] * scale and outer[2] >= MAIN[1][0] * scale, (outer, inside)
    screenshot = os.environ.get("MORAVEL_SCREENSHOT_DIR")
    if screenshot:
        write_png(os.path.join(screenshot, f"small-screen-{'framed' if session.window_manager else 'bare'}-"
                               f"{'dpi' if 'QT_SCALE_FACTOR' not in (env or {}) else 'factor'}.png"),
                  grab(session.env["DISPLAY"], 0, 0, screen_width, screen_height), screen_width, screen_height)


def within_box(box, area):
    x, y, width, height = box
    left, top, area_width, area_height = area
    return width > 0 and left <= x and top <= y and x + width <= left + area_width and y + height <= top + area_height


SMALL_SCREEN_SCALES = {
    "xft_dpi_192": (dict(resources="Xft.dpi: 192"), None),
    "scale_factor_2": ({}, {"QT_SCALE_FACTOR": "2"}),
}
for _name, (_session, _env) in SMALL_SCREEN_SCALES.items():
    for _framed in (False, True):
        _scenario = (lambda env: lambda session: main_window_whole_on_a_small_screen(session, env))(_env)
        _scenario.session = dict(screen="1366x768", window_manager=_framed, **_session)
        globals()[f"scenario_main_window_whole_at_1366x768_{_name}" + ("_framed" if _framed else "")] = _scenario


def scenario_main_window_shrinks_at_1280x720_scale_2(session):
    """The main window is taller than a 1280x720 screen at scale 2: it is
    made lower to fit; the chooser, moved to fit, is where the
    accessibility bus says it is."""
    moravel = start(session, env={"QT_SCALE_FACTOR": "2"}, first_use=True)
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    x, y, width, height = session.top_level("Moravel")
    assert (x, y, width, height) == (338, 22, 942, 698), (x, y, width, height)
    # Qt's accessibility bridge gives places in its own (scaled) pixels.
    wait_for("the chooser's place on the accessibility bus",
             lambda: moravel.extents(chooser) == (169, 11, *CHOOSER[1]), timeout=3)
    moravel.find("radio button", "测试", root=chooser).queryAction().doAction(0)
    wait_chooser_closed(moravel)
    window = wait_for("the main window", lambda: main_window(moravel))
    x, y, width, height = session.top_level("Moravel")
    assert (y, height) == (0, 720) and 0 <= x and x + width <= 1280, (x, y, width, height)
    assert width == MAIN[1][0] * 2, width
    wait_for("the main window's place on the accessibility bus",
             lambda: moravel.extents(window) == (x // 2, 0, MAIN[1][0], 360), timeout=3)


scenario_main_window_shrinks_at_1280x720_scale_2.session = dict(screen="1280x720")


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
