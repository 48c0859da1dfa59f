"""moravel.exe under Wine on a private X display (xsession), reached the way
a person reaches it.

Wine offers no accessibility bus: windows are found by their client size
(the form's, times the scale), clicked where the forms place their controls,
and read from the screen's pixels and from the registry of the scratch
prefix (`wine reg`). tour() walks the program from its start to its end,
handing each window to the caller.
"""

import os
import re
import subprocess

from . import forms
from .options import DEFAULT_OPTIONS, REGISTRY_KEY, SHORT_REGISTRY_KEY
from .pictures import grab, inked, painted, pixels, red_pixels, save
from .waiting import wait_for

WINE = os.environ.get("MORAVEL_WINE", "wine")
SHOTS = os.environ.get("MORAVEL_SHOTS")


def wine_env(session, **extra):
    """The session's environment with the prefix CTest names (WINEPREFIX,
    WINEDEBUG, WINEDLLOVERRIDES), for Wine's own windows on its display."""
    env = dict(session.env)
    for name in ("WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra)
    return env


def wine(session, *argv, check=True, env=None, timeout=60):
    return subprocess.run([WINE, *argv], env=env or wine_env(session), stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=timeout, check=check)


def quiet(session, env=None, timeout=60):
    """Waits until no program of the prefix runs (its wineserver has ended), so
    that the next one reads the registry afresh and draws on this display."""
    subprocess.run(["wineserver", "-w"], env=env or wine_env(session), stdin=subprocess.DEVNULL, timeout=timeout,
                   check=True)


def registry(session, env=None):
    """The options key's values as reg.exe lists them: {name: (type, data)}."""
    result = wine(session, "reg", "query", SHORT_REGISTRY_KEY, check=False, env=env)
    values = {}
    for line in result.stdout.decode(errors="replace").splitlines():
        parts = line.strip().split("    ")
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = (parts[1], parts[2])
    return values


def as_stored(values):
    """Options as registry() reads them back: every one a REG_SZ."""
    return {name: ("REG_SZ", value) for name, value in values.items()}


def store_options(session, values, env=None):
    """Adds the values to the options key, one `reg add` each, as another
    program would."""
    for name, value in values.items():
        wine(session, "reg", "add", SHORT_REGISTRY_KEY, "/v", name, "/t", "REG_SZ", "/d", value, "/f", env=env)


def option_lines(values):
    """The options as the lines of a .reg file, for import_values."""
    return [f'"{name}"="{value}"' for name, value in values.items()]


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


def fresh_options(session, folder, **changed):
    """The options key as a person's after a first use, some values changed."""
    import_values(session, folder, [(REGISTRY_KEY, None), (REGISTRY_KEY, option_lines(dict(DEFAULT_OPTIONS, **changed)))])


def place(origin, rect, scale=1):
    """A rect of a window's client area (at 96 DPI) on the screen."""
    x, y, w, h = rect
    return origin[0] + round(x * scale), origin[1] + round(y * scale), round(w * scale), round(h * scale)


def area(session, origin, rect, scale=1):
    """The RGB bytes of a rect of a window's client area."""
    return grab(session.env["DISPLAY"], *place(origin, rect, scale))


def colours(session, rect):
    """The (r, g, b) of a screen rect."""
    return pixels(grab(session.env["DISPLAY"], *rect))


def visible_windows(session):
    """(x, y, width, height) of every visible X window with a name."""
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


def windows_of(session, window, scale=1):
    """The visible windows of that window's client size (scaled)."""
    want = forms.size(window, scale)
    return [r for r in visible_windows(session) if abs(r[2] - want[0]) <= 1 and abs(r[3] - want[1]) <= 1]


def window_of(session, window, scale=1, present=True, timeout=20):
    """The screen place (x, y, width, height) of the one window (a name of
    forms.FORMS) once it shows, painted; or, not present, once it has gone."""
    want = forms.size(window, scale)
    what = f"the {window} window ({want[0]}x{want[1]})"
    if present:
        found = wait_for(what, lambda: (windows_of(session, window, scale) or [None])[0], timeout=timeout)
        painted(session.env["DISPLAY"], found, what)
        return found
    wait_for(f"{what} to close", lambda: not windows_of(session, window, scale), timeout=timeout)
    return None


def click(session, origin, rect, scale=1, button="1"):
    """Clicks the middle of a rect of a window's client area (at 96 DPI),
    then moves the pointer out of the way."""
    x, y, w, h = place(origin, rect, scale)
    session.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", button)
    session.x("xdotool", "mousemove", "0", "0")


def on_indicator(rect):
    """A choice's round indicator, at the left of its place: a click on the
    choice's middle may miss its short text."""
    x, y, w, h = rect
    return x + 8, y + h // 2, 1, 1


def keypad(session, window, text, scale=1):
    """Types on the keypad by keycode (NumLock is on) into the window; a line
    feed is keypad Enter. Without a window manager the X focus follows the
    pointer, so the pointer rests on the window (on its status panel)."""
    session.x("xdotool", "mousemove", str(window[0] + window[2] // 2), str(window[1] + round(70 * scale)))
    session.x("xdotool", "key", "--delay", "60", *session.keypad_keys(text))


def shot(session, rect, name):
    """A picture of a screen rect in $MORAVEL_SHOTS/name.png."""
    save(SHOTS, name, session.env["DISPLAY"], rect)


def row_area():
    """The main window's five targets, as one rect."""
    return forms.union(*forms.targets())


def type_right_row(session, main, row):
    """Types each target of row and Enter on the keypad into the main window;
    each must be taken as right: the row changes (its pair emptied, or a new
    row drawn) with no flag raised. A wrong one raises the flag first and
    keeps the row for the flag's time."""
    flag = forms.rect("main", "stFlagError")
    for target in row:
        before = area(session, main, row_area())
        keypad(session, main, target + "\n")

        def judged():
            if red_pixels(area(session, main, flag)):
                return "flagged"
            return "taken" if area(session, main, row_area()) != before else None

        verdict = wait_for(f"{target} to be checked", judged, interval=0.01)
        assert verdict == "taken", f"{target} was flagged"


def message_parts(box, scale, centred=False):
    """The error box's text (right of the icon, above the button row) and its
    button (at the bottom right, or in the middle under Qt's classic style),
    as Qt lays the box out: client rects at 96 DPI."""
    unscaled = (box[2] / scale, box[3] / scale)
    left = (unscaled[0] - 74) / 2 if centred else unscaled[0] - 86
    return {"text": (52, 10, unscaled[0] - 62, unscaled[1] - 60),
            "button": (left, unscaled[1] - 34, 74, 22)}


def dialogs():
    """name: the main window's button that opens it, the button that closes
    it, and its texts and boxes by what the tests call them. The About box's
    texts are sized to their text when shown: the part looked at is given."""
    about = {"确定": "OKButton", "软件名称": "StaticText4", "软件版本": "StaticText5", "作者": "StaticText1",
             "Email": "StaticText2", "网址": "StaticText3"}
    about = {name: forms.rect("about", control) for name, control in about.items()}
    for name in ("软件名称", "软件版本"):
        about[name] = forms.sized(about[name], 150, 14)
    for name in ("作者", "Email", "网址"):
        about[name] = forms.sized(about[name], 200, 14)
    options = {"确定": "btnConfirm", "测试时间": "StaticText1", "显示出错信息的延迟时间": "StaticText2", "秒": "StaticText3",
               "毫秒": "StaticText4", "edtTimeTest": "edtTimeTest", "edtTimeDelay": "edtTimeDelay"}
    time = {"确定": "btnConfirm", "时间": "StaticText1", "秒": "StaticText2", "cbxTime": "cbxTime"}
    return {
        "options": ("选项", forms.rect("options", "btnConfirm"),
                    {name: forms.rect("options", control) for name, control in options.items()}),
        "about": ("关于", forms.rect("about", "OKButton"), about),
        "time": ("练习", forms.rect("time", "btnConfirm"),
                 {name: forms.rect("time", control) for name, control in time.items()}),
    }


def tour(session, program, env, scale, visit, bad_length="abc", result=False, classic=False):
    """Walks the started program through its windows: the chooser (测试
    picked), the main window (8888 typed into the first entry box), the
    options dialog, the About box, the time dialog, the error box a stored
    test length of bad_length brings at the next test, with result the
    result window of a test of 3 s, and 退出 (classic: Qt's classic style
    lays the boxes out, as in high contrast). visit(name, window) is called
    with each window's screen place (x, y, width, height) as it shows; env
    is the program's environment, which the registry's changes run in."""
    buttons = forms.main_buttons()
    test_choice = on_indicator(forms.rect("chooser", "rbTest"))
    chooser = window_of(session, "chooser", scale, timeout=60)
    visit("chooser", chooser)
    click(session, chooser, test_choice, scale)
    main = window_of(session, "main", scale)

    # Digits in the first entry box, typed on the keypad (the pointer rests
    # on the window: without a window manager X focus follows it).
    keypad(session, main, "8888", scale)
    session.x("xdotool", "mousemove", "0", "0")
    # The four digits' ink, more than the text cursor's.
    entry = forms.entries()[0]
    inner = (entry[0] + 3, entry[1] + 3, entry[2] - 6, entry[3] - 6)
    wait_for("the digits in the first entry box", lambda: inked(area(session, main, inner, scale)) >= 40 * scale * scale)
    painted(session.env["DISPLAY"], main, "the main window")
    visit("main", main)

    for name, (opener, closer, _) in dialogs().items():
        click(session, main, buttons[opener], scale)
        dialog = window_of(session, name, scale)
        visit(name, dialog)
        click(session, dialog, closer, scale)
        window_of(session, name, scale, present=False)
        if name == "options":  # its confirmation asks for the drill again
            chooser = window_of(session, "chooser", scale)
            click(session, chooser, test_choice, scale)
            window_of(session, "chooser", scale, present=False)

    # A stored length that is no number: the error box at the next test.
    wine(session, "reg", "add", REGISTRY_KEY, "/v", "tmTest", "/d", bad_length, "/f", env=env)
    click(session, main, buttons["测试"], scale)

    def message_box():
        others = [r for r in visible_windows(session)
                  if r[2:] != main[2:] and r[2] > 100 * scale and r[3] > 60 * scale]
        return others[0] if others else None

    box = wait_for("the error box", message_box, timeout=20)
    painted(session.env["DISPLAY"], box, "the error box")
    visit("message", box)
    click(session, box, message_parts(box, scale, centred=classic)["button"], scale)
    wait_for("the error box to close", lambda: message_box() is None, timeout=10)

    if result:
        wine(session, "reg", "add", REGISTRY_KEY, "/v", "tmTest", "/d", "3", "/f", env=env)
        click(session, main, buttons["测试"], scale)
        visit("result", window_of(session, "result", scale, timeout=20))
        session.close_window("测试结果")
        window_of(session, "result", scale, present=False)

    click(session, main, buttons["退出"], scale)
    wait_for("the program to end", lambda: program.poll() is not None, timeout=20)
