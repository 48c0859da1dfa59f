#!/usr/bin/env python3
"""Every window on screens smaller than the designed places assume, on a
real X display: each window stays where it was designed when it fits the
screen, and is otherwise moved (not resized) just enough to fit, its
top-left corner first. The extents are the X server's, frame included where
a window manager (openbox) frames the windows.

    test_screen.py windows_fit_800x600
    test_screen.py --list
"""

import time

from harness import main, wait_for
from test_moravel import main_window, start, wait_chooser_closed

# Designed outer places and client sizes; the About box is centred on the
# screen. The chooser and, without a window manager, every window have no
# frame.
CHOOSER = ((299, 177), (471, 349))
MAIN = ((272, 217), (577, 382))
OPTIONS = ((245, 177), (362, 329))
TIME = ((441, 291), (177, 109))
RESULT = ((379, 223), (247, 191))
ABOUT_SIZE = (298, 193)


def within(area, wanted, outer):
    """Where a window should end up (the rule, per axis: the wanted place,
    else just inside the far edge, else at the near edge)."""
    return tuple(max(start, min(w, start + size - o)) for w, o, start, size in zip(wanted, outer, area[:2], area[2:]))


def settled(check):
    """A check of a window's place that is retried for a few seconds under a
    window manager: its frame, and the program's fit to it, come after the
    window is mapped."""
    def retried(session, *args):
        deadline = time.monotonic() + (4 if session.window_manager else 0)
        while True:
            log = []
            try:
                result = check(session, *args[:-1], log)
            except AssertionError:
                if time.monotonic() > deadline:
                    args[-1].extend(log)
                    raise
                time.sleep(0.1)
                continue
            args[-1].extend(log)
            return result

    return retried


@settled
def check_place(session, title, designed, client, scale, log):
    """The window of that title is at its designed place if that fits,
    else moved just enough; it is never resized; it lies on the screen."""
    x, y, width, height = session.top_level(title)
    screen_width, screen_height = session.screen_size()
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
    expected = within((0, 0, screen_width, screen_height), [d * scale for d in designed], (width, height))
    assert abs(x - expected[0]) <= 2 + slack[0] and abs(y - expected[1]) <= 2 + slack[1], \
        f"{title}: at {x},{y}, expected {expected} (designed {designed}, {width}x{height} on {session.screen})"
    assert 0 <= x and 0 <= y and x + width <= screen_width and y + height <= screen_height, \
        f"{title}: {width}x{height} at {x},{y} is not on the {session.screen} screen"
    return x, y, width, height


def press(moravel, name, root):
    button = moravel.find("push button", name, root=root)
    assert button is not None, f"no button {name!r}"
    button.queryAction().doAction(0)


def visit_every_window(session, scale=1.0, check_place=check_place):
    """Shows the six windows one after the other and checks each one's
    place; returns the places for the scenario's own checks."""
    env = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None
    moravel = start(session, env=env, tmTest="2")
    log = []
    places = {}
    try:
        chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
        places["chooser"] = check_place(session, "Moravel", *CHOOSER, scale, log)
        test = moravel.find("radio button", "测试", root=chooser)
        test.queryAction().doAction(0)
        wait_chooser_closed(moravel)
        window = wait_for("the main window", lambda: main_window(moravel))
        wait_for("a row of targets", lambda: all(moravel.targets()))
        places["main"] = check_place(session, "Moravel", *MAIN, scale, log)

        moravel.wait("the result window", "dialog", "测试结果", timeout=8)
        places["result"] = check_place(session, "测试结果", *RESULT, scale, log)
        session.close_window("测试结果")
        wait_for("the result window to close", lambda: moravel.find("dialog", "测试结果") is None)

        press(moravel, "练习", window)
        time_dialog = moravel.wait("the time dialog", "dialog", "时间设置")
        places["time"] = check_place(session, "时间设置", *TIME, scale, log)
        press(moravel, "确定", time_dialog)
        wait_for("the time dialog to close", lambda: moravel.find("dialog", "时间设置") is None)

        press(moravel, "选项", window)
        moravel.wait("the options dialog", "dialog", "选项设置")
        places["options"] = check_place(session, "选项设置", *OPTIONS, scale, log)
        session.close_window("选项设置")
        wait_for("the options dialog to close", lambda: moravel.find("dialog", "选项设置") is None)

        press(moravel, "关于", window)
        moravel.wait("the About box", "dialog", "关于")
        places["about"] = check_place(session, "关于", None, ABOUT_SIZE, scale, log)
        session.close_window("关于")
    finally:
        print("\n".join(log))
    return places


def scenario_windows_fit_800x600(session):
    places = visit_every_window(session)
    # The main window alone is too wide: moved left just enough, not down.
    assert places["main"][:2] == (800 - 577, 217), places["main"]
    assert places["chooser"][:2] == (299, 177), places["chooser"]


scenario_windows_fit_800x600.session = dict(screen="800x600")


def scenario_windows_fit_1024x600_framed(session):
    places = visit_every_window(session)
    x, y, width, height = places["main"]
    # Framed, the main window is too tall: its frame ends at the screen's
    # bottom edge, the button row whole; it stays at its designed left.
    assert height > 382 and (x, y + height) == (272, 600), places["main"]
    for name in ("options", "time", "result"):
        assert places[name][3] > {"options": 329, "time": 109, "result": 191}[name], f"{name} has no frame"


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


# A laptop beside a taller screen, aligned at the bottom, as most people set
# them: the X screen spans both, and its own monitor (which covers both) is
# kept, as some X servers list it.
LAPTOP = (0, 312, 1366, 768)
TALL = (1366, 0, 1920, 1080)


def two_monitors(session):
    for name, (x, y, width, height), output in (("laptop", LAPTOP, "none"), ("tall", TALL, "none")):
        session.x("xrandr", "--setmonitor", name, f"{width}/300x{height}/200+{x}+{y}", output)


@settled
def on_one_monitor(session, title, designed, client, scale, log):
    x, y, width, height = session.top_level(title)
    log.append(f"{title}: {width}x{height} at {x},{y}")
    assert any(mx <= x and my <= y and x + width <= mx + mw and y + height <= my + mh
               for mx, my, mw, mh in (LAPTOP, TALL)), f"{title}: {width}x{height} at {x},{y} is on no monitor"
    return x, y, width, height


def scenario_windows_on_one_of_two_monitors(session):
    two_monitors(session)
    places = visit_every_window(session, check_place=on_one_monitor)
    # The main window's designed place is mostly on the laptop: its frame
    # and title bar begin at the laptop's top edge.
    assert places["main"][1] == LAPTOP[1], places["main"]


scenario_windows_on_one_of_two_monitors.session = dict(screen="3286x1080")


def scenario_windows_on_one_of_two_monitors_framed(session):
    """Under a window manager, title bars included: a dialog shown a second
    time (its frame known to Qt) was once left with its title bar above the
    laptop's top edge."""
    two_monitors(session)
    places = visit_every_window(session, check_place=on_one_monitor)
    assert places["main"][1] == LAPTOP[1], places["main"]


scenario_windows_on_one_of_two_monitors_framed.session = dict(screen="3286x1080", window_manager=True)


def scenario_main_window_shrinks_at_1280x720_scale_2(session):
    """The main window is taller than a 1280x720 screen at scale 2: it is
    made lower to fit; the chooser, moved to fit, is where the
    accessibility bus says it is."""
    moravel = start(session, env={"QT_SCALE_FACTOR": "2"})
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    x, y, width, height = session.top_level("Moravel")
    assert (x, y, width, height) == (338, 22, 942, 698), (x, y, width, height)
    # Qt's accessibility bridge gives places in its own (scaled) pixels.
    wait_for("the chooser's place on the accessibility bus",
             lambda: moravel.extents(chooser) == (169, 11, 471, 349), timeout=3)
    moravel.find("radio button", "测试", root=chooser).queryAction().doAction(0)
    wait_chooser_closed(moravel)
    window = wait_for("the main window", lambda: main_window(moravel))
    x, y, width, height = session.top_level("Moravel")
    assert (y, height) == (0, 720) and 0 <= x and x + width <= 1280, (x, y, width, height)
    assert width == 577 * 2, width
    wait_for("the main window's place on the accessibility bus",
             lambda: moravel.extents(window) == (x // 2, 0, 577, 360), timeout=3)


scenario_main_window_shrinks_at_1280x720_scale_2.session = dict(screen="1280x720")


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__)
