"""moravel.exe's windows under Wine on a private Xvfb, reached the way a
person reaches them, for the tests that look at them (look.py, faces.py).

Wine offers no accessibility bus: windows are found by their client size
(that of the form descriptions, times the scale), clicked where the forms
place their controls, and read from the screen's pixels. tour() walks the
program from its start to its end, handing each window to the caller.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))

from harness import KEYPAD, grab, wait_for, write_png  # noqa: E402

WINE = os.environ.get("MORAVEL_WINE", "wine")
SHOTS = os.environ.get("MORAVEL_SHOTS")
OPTIONS_KEY = r"HKEY_CURRENT_USER\Software\Halvorn\Moravel"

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
RESULT = (247, 191)
DIALOGS = {
    # name: size, the button that opens it, the button that closes it, its texts and boxes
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


def wine_env(session, **extra):
    env = dict(session.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra)
    return env


def wine(session, *argv, check=True, env=None):
    return subprocess.run([WINE, *argv], env=env or wine_env(session), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, check=check)


def quiet(session, env=None):
    """Waits until no program of the prefix runs (its wineserver has ended), so
    that the next one reads the registry afresh and draws on this display."""
    subprocess.run(["wineserver", "-w"], env=env or wine_env(session), stdin=subprocess.DEVNULL, timeout=60,
                   check=True)


def exported(session, folder, key):
    """The key's own values as `reg export` writes them: {name: line}; none
    for a key the account lacks."""
    path = os.path.join(folder, "export.reg")
    if wine(session, "reg", "query", key, check=False).returncode != 0:
        return {}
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


def place(origin, rect, scale):
    """A rect of a window's client area (at 96 DPI) on the screen."""
    x, y, w, h = rect
    return origin[0] + round(x * scale), origin[1] + round(y * scale), round(w * scale), round(h * scale)


def pixels(session, rect):
    x, y, w, h = rect
    rgb = grab(session.env["DISPLAY"], x, y, w, h)
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]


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


def click(session, origin, rect, scale, button="1"):
    x, y, w, h = place(origin, rect, scale)
    session.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", button)
    session.x("xdotool", "mousemove", "0", "0")


def shot(session, rect, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        x, y, w, h = rect
        write_png(os.path.join(SHOTS, name + ".png"), grab(session.env["DISPLAY"], x, y, w, h), w, h)


def message_parts(box, scale, centred=False):
    """The error box's text (right of the icon, above the button row) and its
    button (at the bottom right, or in the middle under Qt's classic style),
    as Qt lays the box out: client rects at 96 DPI, as DIALOGS has them."""
    unscaled = (box[2] / scale, box[3] / scale)
    left = (unscaled[0] - 74) / 2 if centred else unscaled[0] - 86
    return {"text": (52, 10, unscaled[0] - 62, unscaled[1] - 60),
            "button": (left, unscaled[1] - 34, 74, 22)}


def tour(session, program, env, scale, visit, bad_length="abc", result=False, classic=False):
    """Walks the started program through its windows: the chooser (测试
    picked), the main window (8888 typed into the first entry box), the
    options dialog, the About box, the time dialog, the error box a stored
    test length of bad_length brings at the next test, with result the
    result window of a test of 3 s, and 退出 (classic: Qt's classic style
    lays the boxes out, as in high contrast). visit(name, window) is called
    with each window's screen place (x, y, width, height) as it shows; env
    is the program's environment, which the registry's changes run in."""
    chooser = window_of(session, CHOOSER, scale, timeout=60)
    visit("chooser", chooser)
    click(session, chooser, CHOOSER_TEST + (1, 1), scale)
    main = window_of(session, MAIN, scale)

    # Digits in the first entry box, typed on the keypad (the pointer rests
    # on the window: without a window manager X focus follows it).
    session.x("xdotool", "mousemove", str(main[0] + main[2] // 2), str(main[1] + round(70 * scale)))
    session.x("xdotool", "key", "--delay", "60", *[str(session.keycode(KEYPAD[c])) for c in "8888"])
    session.x("xdotool", "mousemove", "0", "0")
    time.sleep(0.5)
    visit("main", main)

    for name, (size, opener, closer, _) in DIALOGS.items():
        click(session, main, MAIN_BUTTONS[opener], scale)
        dialog = window_of(session, size, scale)
        visit(name, dialog)
        click(session, dialog, closer, scale)
        window_of(session, size, scale, present=False)
        if name == "options":  # its confirmation asks for the drill again
            chooser = window_of(session, CHOOSER, scale)
            click(session, chooser, CHOOSER_TEST + (1, 1), scale)
            window_of(session, CHOOSER, scale, present=False)

    # A stored length that is no number: the error box at the next test.
    wine(session, "reg", "add", OPTIONS_KEY, "/v", "tmTest", "/d", bad_length, "/f", env=env)
    click(session, main, MAIN_BUTTONS["测试"], scale)

    def message_box():
        others = [r for r in visible_windows(session)
                  if r[2:] != main[2:] and r[2] > 100 * scale and r[3] > 60 * scale]
        return others[0] if others else None

    box = wait_for("the error box", message_box, timeout=20)
    time.sleep(0.6)
    visit("message", box)
    click(session, box[:2], message_parts(box, scale, centred=classic)["button"], scale)
    wait_for("the error box to close", lambda: message_box() is None, timeout=10)

    if result:
        wine(session, "reg", "add", OPTIONS_KEY, "/v", "tmTest", "/d", "3", "/f", env=env)
        click(session, main, MAIN_BUTTONS["测试"], scale)
        visit("result", window_of(session, RESULT, scale, timeout=20))
        session.close_window("测试结果")
        window_of(session, RESULT, scale, present=False)

    click(session, main, MAIN_BUTTONS["退出"], scale)
    wait_for("the program to end", lambda: program.poll() is not None, timeout=20)
