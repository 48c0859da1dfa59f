#!/usr/bin/env python3
"""Moravel on the desktops people have: the clock in locales whose long time
format is long or left unformatted by Qt, the window icon of the first
window, and a Chinese input method running in full-width mode.

Run one scenario by name, all of them without arguments, or list them:

    test_desktop.py clock_in_zh_TW
    test_desktop.py --list

The program is $MORAVEL_PROGRAM when set, else $MORAVEL_BUILT_PROGRAM (set
by CTest). With MORAVEL_SHOTS set to a folder, the clock scenarios save the
main window there.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.pictures import grab, write_png  # noqa: E402
from moravel_testing.program import choose, clock_label, main_window, start, stop  # noqa: E402
from moravel_testing.runner import main  # noqa: E402
from moravel_testing.waiting import wait_for, wait_until  # noqa: E402
from moravel_testing.xsession import x_window  # noqa: E402


DRILL_COLOUR = (183, 191, 211)
# A zone whose abbreviation is letters ("CST"), so that a zone left in the
# clock shows.
ZONE = "Asia/Taipei"


# ---- The clock ----------------------------------------------------------------

# What the clock reads, per locale. The long forms ("下午7:27:46" with zh_TW's
# day period formatted, "오후 7시 27분 46초", "٧:٢٧:٤٦ م") are wider than the
# room between the clock's place and the window's edge: each shows the
# hours, minutes and seconds in 24 hours, in its own digits, with nothing
# left unformatted and no zone.
CLOCKS = {
    "zh_TW.UTF-8": r"\d{1,2}:\d\d:\d\d",
    "ko_KR.UTF-8": r"\d{1,2}:\d\d:\d\d",
    "ar_EG.UTF-8": r"[٠-٩]{1,2}:[٠-٩]{2}:[٠-٩]{2}",
}


def clock_scenario(locale):
    def scenario(session):
        moravel = start(session, locale, env={"TZ": ZONE})
        choose(moravel, "测试")
        window = main_window(moravel)
        clock = wait_for("the clock", lambda: clock_label(moravel, window))
        first = wait_for("the time in the clock", lambda: clock.name if clock.name != "系统时间" else None)
        assert re.fullmatch(CLOCKS[locale], first), f"{locale}: the clock reads {first!r}"
        # It runs: within two seconds it shows another second.
        wait_for("the next second", lambda: clock.name != first, timeout=3)

        # The whole text lies inside the window, and nothing is drawn
        # between its end and the window's right edge.
        wx, wy, ww, wh = moravel.extents(window)
        x, y, w, h = moravel.extents(clock)
        assert x + w <= wx + ww, f"{locale}: the clock {clock.name!r} ends at {x + w - wx} of {ww}"

        def inked_columns():
            band = grab(session.env["DISPLAY"], wx, y, ww, h)
            return [column for column in range(x - wx, ww - 3)
                    if any(tuple(band[3 * (row * ww + column):3 * (row * ww + column) + 3]) != DRILL_COLOUR
                           for row in range(h))]

        def painted_within():
            found = inked_columns()
            return found if found and max(found) < x - wx + w else None

        # Its new text painted: ink that ends within it (else the checks
        # below say what is drawn).
        ink = wait_until(painted_within, timeout=2) or inked_columns()
        assert ink, f"{locale}: nothing drawn for the clock"
        assert max(ink) < x - wx + w, f"{locale}: ink at {max(ink)} beyond the clock's end at {x - wx + w}"
        assert max(ink) < ww - 6, f"{locale}: the clock's text runs to the window's edge ({max(ink)} of {ww})"
        print(f"{locale}: the clock reads {clock.name!r}, {w} px from {x - wx} to {x - wx + w} of {ww}")

        shots = os.environ.get("MORAVEL_SHOTS")
        if shots:
            path = os.path.join(shots, f"clock-{locale.split('.')[0]}.png")
            write_png(path, grab(session.env["DISPLAY"], wx, wy, ww, wh), ww, wh)
        stop(moravel)

    return scenario


# ---- The window icon -------------------------------------------------------------


def icon_sizes(session, title):
    """The sizes of the icons a mapped window of that title carries in
    _NET_WM_ICON (what taskbars show), or None while it has none."""
    from Xlib import X, Xatom, display

    screen = display.Display(session.env["DISPLAY"])
    try:
        net_wm_name = screen.intern_atom("_NET_WM_NAME")
        net_wm_icon = screen.intern_atom("_NET_WM_ICON")
        utf8 = screen.intern_atom("UTF8_STRING")
        for window in screen.screen().root.query_tree().children:
            name = window.get_full_property(net_wm_name, utf8)
            if not name or name.value.decode() != title or window.get_attributes().map_state != X.IsViewable:
                continue
            icon = window.get_full_property(net_wm_icon, Xatom.CARDINAL)
            if not icon:
                return None
            data, sizes = list(icon.value), []
            while len(data) >= 2:
                width, height = data[0], data[1]
                sizes.append((width, height))
                data = data[2 + width * height:]
            return sizes
    finally:
        screen.close()
    return None


def scenario_chooser_carries_the_window_icon(session):
    moravel = start(session)
    moravel.wait("the mode chooser", "dialog", "Moravel")
    sizes = wait_for("the chooser's icon", lambda: icon_sizes(session, "Moravel"))
    assert {(16, 16), (32, 32)} <= set(sizes), sizes
    choose(moravel, "测试")
    main_window(moravel)
    assert {(16, 16), (32, 32)} <= set(wait_for("the main window's icon", lambda: icon_sizes(session, "Moravel")))
    stop(moravel)


# ---- A Chinese input method in full-width mode -------------------------------------

PINYIN = "com.github.libpinyin.ibus-libpinyin.libpinyin"
KEYPAD = {"0": 90, "1": 87, "2": 88, "3": 89, "4": 83, "5": 84, "6": 85, "7": 79, "8": 80, "9": 81, ".": 91,
          "\n": 104}


def keypad(text):
    return [str(KEYPAD[c]) for c in text]


def start_ibus(session):
    """Starts an ibus daemon on the session's display and buses with the
    Intelligent Pinyin engine, in Chinese and full-width mode from the start,
    its settings in the session's folder. Returns what the program needs to
    use it."""
    # GLib's key-file store keeps the engine's settings in the session's
    # folder; dconf's would go to the service the bus starts, in the user's home.
    config = os.path.join(session.folder, "ibus-config")
    env = dict(session.env, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(session.folder, "ibus-cache"),
               GSETTINGS_BACKEND="keyfile")
    # Services the bus starts for ibus (its portal) look there too.
    subprocess.run(["dbus-update-activation-environment"] + [f"{key}={env[key]}" for key in
                    ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "GSETTINGS_BACKEND")], env=env, check=True, timeout=10)
    for key in ("init-chinese", "init-full"):
        subprocess.run(["gsettings", "set", PINYIN, key, "true"], env=env, check=True, timeout=10)
        value = subprocess.run(["gsettings", "get", PINYIN, key], env=env, capture_output=True, text=True,
                               check=True, timeout=10).stdout.strip()
        assert value == "true", f"{key} reads {value}"
    session.spawn("ibus", ["ibus-daemon", "--panel=disable", "--emoji-extension=disable", "--replace"], env)

    def engine_set():
        # ibus 1.5.27 ends "ibus engine NAME" with 1 even when it has set the
        # engine: ask which one is set.
        subprocess.run(["ibus", "engine", "libpinyin"], env=env, capture_output=True, timeout=10)
        return subprocess.run(["ibus", "engine"], env=env, capture_output=True, text=True,
                              timeout=10).stdout.strip() == "libpinyin"

    wait_for("ibus with the Pinyin engine", engine_set, timeout=20, interval=0.3)
    # Qt finds the daemon through the file the daemon writes for the display.
    folder = os.path.join(config, "ibus", "bus")
    address_file = wait_for("ibus's address file", lambda: os.listdir(folder) if os.path.isdir(folder) else None)
    return {"QT_IM_MODULE": "ibus", "IBUS_ADDRESS_FILE": os.path.join(folder, address_file[0])}


def focus_text(moravel, dialog):
    box = moravel.find("text", root=dialog)
    moravel.click(box)
    wait_for("the box focused", lambda: moravel.is_focused(box))
    return box


def scenario_boxes_type_past_a_full_width_pinyin_input_method(session):
    moravel = start(session, env=start_ibus(session))

    # The time dialog's length box: keypad digits arrive as digits, letters
    # as letters.
    choose(moravel, "练习")
    dialog = moravel.wait("the time dialog", "dialog", "时间设置")
    length = focus_text(moravel, dialog)
    moravel.keys("ctrl+a", *keypad("49"), "a")
    wait_for("the typed length", lambda: len(moravel.text(length)) >= 3)
    assert moravel.text(length) == "49a", f"the length box reads {moravel.text(length)!r}"
    moravel.keys("BackSpace", "Return")
    wait_for("the time dialog to close", lambda: moravel.find("dialog", "时间设置") is None)
    left = wait_for("the time left", lambda: moravel.label_text("剩余时间:"))
    assert left in ("剩余时间:49 秒", "剩余时间:48 秒"), left

    # The entry boxes: a row typed on the keypad is right, and every key counts.
    wait_for("a row of targets", lambda: all(moravel.targets()))
    # Without a window manager nobody gives the main window the focus back.
    session.x("xdotool", "windowfocus", "--sync", str(x_window(session, "Moravel")))
    wait_for("the focus in the first entry box", lambda: moravel.is_focused(moravel.box("输入 1")))
    row = moravel.targets()
    typed = "".join(target + "\n" for target in row[:4])
    moravel.keys(*keypad(typed))
    wait_for("the first four entries", lambda: moravel.is_focused(moravel.box("输入 5")))
    assert moravel.find("label", "输入错误") is None, "a right entry was flagged wrong"
    rate = moravel.label_text("正确率:")
    keys = moravel.label_text("击键数:")
    assert rate == "正确率:100%", rate
    # Each key of an entry but its first counts, Enter included.
    assert keys == f"击键数:{sum(len(target) for target in row[:4])}", (keys, row)
    moravel.keys("a")
    wait_for("a letter in box 5", lambda: moravel.entries()[4] != "")
    assert moravel.entries()[4] == "a", f"box 5 reads {moravel.entries()[4]!r}"

    # The options dialog's number boxes refuse it too: the same keys come
    # out as plain digits there (full-width ones would break every later
    # drill start).
    moravel.click(moravel.find("push button", "选项", root=main_window(moravel)))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    box = focus_text(moravel, options)
    before = moravel.text(box)
    moravel.keys("End", *keypad("49"))
    # Both digits in, plain (a full-width or composed text never reads so).
    wait_until(lambda: moravel.text(box) == before + "49", timeout=3)
    assert moravel.text(box) == before + "49", \
        f"with the input method on, the options box reads {moravel.text(box)!r} after {before!r}"
    print(f"drill boxes typed {row[:4]} and 'a', length box '49a', the options box {moravel.text(box)!r}")
    session.close_window("选项设置")
    wait_for("the options dialog to close", lambda: moravel.find("dialog", "选项设置") is None)
    stop(moravel)


if __name__ == "__main__":
    SCENARIOS = {f"clock_in_{locale.split('.')[0]}": clock_scenario(locale) for locale in CLOCKS}
    SCENARIOS.update({name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")})
    main(SCENARIOS, __file__)
