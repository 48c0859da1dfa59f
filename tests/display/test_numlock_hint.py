#!/usr/bin/env python3
"""The NumLock hint on a real X display, with real keys by keycode: it keeps
to its box when a window manager moves the window, and it hides neither the
error flag nor the options' labels; and Shift+Space (the input methods'
full/half-width key) types nothing in the options' number boxes.

Run one scenario by name, all of them without arguments, or list them:

    test_numlock_hint.py hint_keeps_to_the_main_window
    test_numlock_hint.py --list

With MORAVEL_SHOTS naming a folder, the flag scenarios leave the main window
there with the hint and the flag up, at scale 1 and 2.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.program import NUM_LOCK_HINT, main_window, start_test  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.xsession import switch_num_lock_off  # noqa: E402

KEYPAD_ENTER = 104
TIP_FACE = (255, 255, 220)  # the hint's background, Qt's tooltip colour


def on_screen(extents, scale):
    """Extents as AT-SPI gives them (Qt gives device-independent pixels) in
    the screen's own pixels."""
    return tuple(v * scale for v in extents)


def hint(moravel):
    return moravel.wait("the NumLock hint", "alert", pattern=NUM_LOCK_HINT, timeout=5)


def beside(hint_place, box_place):
    """Just under or just over the box, in its column."""
    hx, hy, hw, hh = hint_place
    bx, by, bw, bh = box_place
    return ((abs(hy - (by + bh)) < 8 or abs(hy + hh - by) < 8)
            and hx < bx + bw and bx < hx + hw)


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def client_window(session, title):
    return session.x("xdotool", "search", "--onlyvisible", "--name", f"^{title}$").split()[0]


def move_window(session, title, dx, dy):
    """Moves the window as a person dragging its title bar would have the
    window manager do, and waits until it is there."""
    x, y, _, _ = session.top_level(title)
    session.x("xdotool", "windowmove", client_window(session, title), str(x + dx), str(y + dy))
    wait_for(f"{title!r} moved", lambda: session.top_level(title)[:2] != (x, y))
    nx, ny, _, _ = session.top_level(title)
    assert abs(nx - x - dx) < 40 and abs(ny - y - dy) < 40, f"moved from {x},{y} to {nx},{ny}"


def follows(moravel, box, title):
    """The hint beside its box, then again beside it once the window moved."""
    place = moravel.extents(hint(moravel))
    assert beside(place, moravel.extents(box)), f"hint at {place}, box at {moravel.extents(box)}"
    move_window(moravel.session, title, 200, 60)
    wait_for("the hint beside its box after the move",
             lambda: moravel.find("alert", pattern=NUM_LOCK_HINT) is not None
             and beside(moravel.extents(hint(moravel)), moravel.extents(box)), timeout=5)
    return moravel.extents(hint(moravel))


def scenario_hint_keeps_to_the_main_window(session):
    moravel = start_test(session)
    first = moravel.box("输入 1")
    switch_num_lock_off(session)
    moravel.type_on_keypad("4")
    follows(moravel, first, "Moravel")
    assert moravel.entries() == [""] * 5, moravel.entries()
    session.switch_num_lock_on()


scenario_hint_keeps_to_the_main_window.session = {"window_manager": True}


def scenario_hint_keeps_to_the_options_and_clear_of_their_labels(session):
    moravel = start_test(session)
    moravel.click(moravel.find("push button", "选项", root=main_window(moravel)))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    test_length = moravel.find("text", "测试时间", root=options)
    moravel.click(test_length)
    wait_for("the test length focused", lambda: moravel.is_focused(test_length))
    switch_num_lock_off(session)
    moravel.type_on_keypad("4")
    for place in (moravel.extents(hint(moravel)), follows(moravel, test_length, "选项设置")):
        for role, name in (("label", "显示出错信息的延迟时间"), ("text", "显示出错信息的延迟时间"), ("label", "测试时间")):
            other = moravel.extents(moravel.find(role, name, root=options))
            assert not overlap(place, other), f"the hint at {place} covers the {role} {name} at {other}"
    session.switch_num_lock_on()


scenario_hint_keeps_to_the_options_and_clear_of_their_labels.session = {"window_manager": True}


def flag_in_sight(scale, pair):
    def scenario(session):
        """Digits typed, NumLock off by mistake, a keypad key that tells, and
        Enter: the entry is wrong and the flag comes up; not a pixel of the
        hint lies on it."""
        env = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None
        moravel = start_test(session, env=env, scale=scale, tmDelay="4000")
        box = moravel.box(f"输入 {pair}")
        if pair != 1:
            moravel.click(box, scale)
        wait_for(f"the focus in box {pair}", lambda: moravel.is_focused(box))
        moravel.type_on_keypad("1")
        switch_num_lock_off(session)
        moravel.type_on_keypad("3")  # PageDown with NumLock off
        place = moravel.extents(hint(moravel))
        assert beside(place, moravel.extents(box)), f"hint at {place}, box at {moravel.extents(box)}"
        moravel.keys(str(KEYPAD_ENTER))
        flag = moravel.wait("the error flag", "alert", "输入错误", timeout=5)
        assert moravel.find("alert", pattern=NUM_LOCK_HINT) is not None, "the hint went with the Enter"
        fx, fy, fw, fh = on_screen(moravel.extents(flag), scale)
        pixels = grab(session.env["DISPLAY"], fx, fy, fw, fh)
        tip = sum(1 for i in range(0, len(pixels), 3) if tuple(pixels[i:i + 3]) == TIP_FACE)
        shots = os.environ.get("MORAVEL_SHOTS")
        if shots:
            wx, wy, ww, wh = on_screen(moravel.extents(main_window(moravel)), scale)
            write_png(os.path.join(shots, f"hint-and-flag-scale{scale}.png"),
                      grab(session.env["DISPLAY"], wx, wy, ww, wh), ww, wh)
        assert tip == 0, f"{tip} pixels of the hint on the flag at {fx},{fy} {fw}x{fh}"
        session.switch_num_lock_on()

    scenario.session = {"screen": "1024x768" if scale == 1 else "2560x1600"}
    return scenario


def scenario_shift_space_types_nothing_in_the_options(session):
    moravel = start_test(session)
    moravel.click(moravel.find("push button", "选项", root=main_window(moravel)))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    for name in ("测试时间", "显示出错信息的延迟时间"):
        box = moravel.find("text", name, root=options)
        moravel.click(box)
        wait_for(f"{name} focused", lambda: moravel.is_focused(box))
        moravel.keys("ctrl+a", "BackSpace")
        moravel.type_on_keypad("30")
        moravel.keys("shift+space")
        moravel.type_on_keypad("50")
        wait_for(f"{name}: 3050", lambda: moravel.text(box) == "3050", timeout=5)
        # A plain Space types a blank as ever.
        moravel.keys("space")
        wait_for(f"{name}: a blank", lambda: moravel.text(box) == "3050 ", timeout=5)


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}
SCENARIOS.update({f"hint_leaves_the_flag_in_sight_at_scale_{scale}": flag_in_sight(scale, pair)
                  for scale, pair in ((1, 1), (2, 3))})

if __name__ == "__main__":
    main(SCENARIOS, __file__)
