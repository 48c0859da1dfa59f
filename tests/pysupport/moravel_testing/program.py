"""Moravel on a private X display (xsession), driven from outside.

A Moravel is the program started in a session as a plain process. The tests
press keys and click only with real X input (xdotool), and read the program
only through AT-SPI and its options file (and the screen's pixels): nothing
inside the program knows it is being tested.
"""

import os
import re
import subprocess
import tempfile

from . import forms
from .options import DEFAULT_OPTIONS, options_path, write_options
from .pictures import painted, write_png
from .waiting import DEFAULT_TIMEOUT, wait_for

# The program under test: an installed copy when MORAVEL_PROGRAM names one,
# else the built one CTest names.
PROGRAM = os.environ.get("MORAVEL_PROGRAM") or os.environ.get("MORAVEL_BUILT_PROGRAM")

# The first rows that a fresh run draws (the generator starts from a fixed
# seed): whole numbers, then the same draws as halves.
FIRST_ROW = ["49", "4", "86", "44", "12"]
SECOND_ROW = ["83", "56", "34", "86", "61"]

# The hint that keypad keys arrive with NumLock off.
NUM_LOCK_HINT = r"(?s)小键盘的数字锁定\(NumLock\)已关闭.*"

# GTK's dark desktop, through Qt's gtk3 platform theme. GTK's own
# accessibility bridge, which the theme would load, would put the program on
# the accessibility bus a second time; Qt's is the one to read.
DARK = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark", "NO_AT_BRIDGE": "1"}


class Moravel:
    """The program under test, started as a process in a session."""

    def __init__(self, session, program, config_home, locale="C.UTF-8", wrapper=(), env=None):
        """wrapper: a command that runs the program in place of itself (exec),
        so that the process is still the program's. env: more of the program's
        environment."""
        self.session = session
        self.config_home = config_home
        env = dict(session.env, XDG_CONFIG_HOME=config_home, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LANG=locale, LC_ALL=locale, **(env or {}))
        env.pop("LANGUAGE", None)  # would override the locale's language for translations
        self.process = session.spawn("moravel", [*wrapper, program], env)
        self._app = None

    @classmethod
    def attach(cls, session, process, config_home):
        """A Moravel that the caller started itself in the session (the
        benchmark, which starts it with an environment of its own)."""
        moravel = cls.__new__(cls)
        moravel.session, moravel.config_home, moravel.process, moravel._app = session, config_home, process, None
        return moravel

    # The program as seen through AT-SPI.

    def app(self):
        if self._app is None:
            self._app = wait_for("Moravel on the accessibility bus", self._find_app)
            # Read every name and state afresh: the program changes them all the time.
            from gi.repository import Atspi

            self._app.set_cache_mask(Atspi.Cache.NONE)
        return self._app

    def _find_app(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Moravel ended with {self.process.returncode}:\n{self.session.log('moravel')}")
        desktop = self.session.atspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def nodes(self, root=None):
        stack = [root or self.app()]
        while stack:
            node = stack.pop()
            if node is None:
                continue
            yield node
            stack.extend(reversed([child for child in node]))

    def find(self, role, name=None, pattern=None, showing=True, root=None):
        """The first accessible of the role whose name is name (or matches
        the pattern), among the showing ones unless told otherwise."""
        for node in self.nodes(root):
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if pattern is not None and not re.fullmatch(pattern, node.name):
                continue
            if showing and not self.is_showing(node):
                continue
            return node
        return None

    def wait(self, what, role, name=None, pattern=None, timeout=DEFAULT_TIMEOUT, root=None):
        return wait_for(what, lambda: self.find(role, name, pattern, root=root), timeout)

    def is_showing(self, node):
        return node.getState().contains(self.session.atspi.STATE_SHOWING)

    def is_focused(self, node):
        return node.getState().contains(self.session.atspi.STATE_FOCUSED)

    def is_checked(self, node):
        return node.getState().contains(self.session.atspi.STATE_CHECKED)

    def text(self, node):
        return node.queryText().getText(0, -1)

    def extents(self, node):
        box = node.queryComponent().getExtents(self.session.atspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def label(self, prefix, root=None):
        """The showing label whose text starts with prefix (the status
        texts carry their text as their name)."""
        return self.find("label", pattern=re.escape(prefix) + ".*", root=root)

    def label_text(self, prefix, root=None):
        node = self.label(prefix, root)
        return node.name if node else None

    def wait_label(self, text, timeout=DEFAULT_TIMEOUT, root=None):
        return wait_for(f"the text {text!r}", lambda: self.find("label", name=text, root=root), timeout)

    def box(self, name):
        node = self.find("text", name=name)
        assert node is not None, f"no showing box {name!r}"
        return node

    def targets(self):
        return [self.text(self.box(f"目标 {n}")) for n in range(1, 6)]

    def entries(self):
        return [self.text(self.box(f"输入 {n}")) for n in range(1, 6)]

    # Real X input.

    def click(self, node, scale=1):
        """Clicks the middle of node; scale: the program's, by which the bus's
        places (Qt's own pixels) are the screen's."""
        x, y, width, height = (round(v * scale) for v in self.extents(node))
        self.session.x("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")

    def keys(self, *keys):
        """Presses and releases keys, named by keysym or given as keycodes."""
        self.session.x("xdotool", "key", "--delay", "40", *keys)

    def type_on_keypad(self, text):
        """Types text on the keypad, a line feed standing for keypad Enter.
        Keys go by keycode: given a keypad keysym, xdotool presses Num_Lock
        around the key whatever its state, and the program would count that
        extra key."""
        self.keys(*self.session.keypad_keys(text))

    # The process and its files.

    def options_path(self):
        return options_path(self.config_home)

    def options(self):
        """The options file's string values, or None when there is no file."""
        try:
            with open(self.options_path(), encoding="utf-8") as f:
                return dict(re.findall(r'^"([^"]*)"="([^"]*)"$', f.read(), re.MULTILINE))
        except FileNotFoundError:
            return None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"Moravel still runs after {timeout:g} s") from None

    def screenshot(self, node, path):
        """Writes the screen area of node to path as a PNG."""
        x, y, width, height = self.extents(node)
        rgb = painted(self.session.env["DISPLAY"], (x, y, width, height), node.name or node.getRoleName())
        write_png(path, rgb, width, height)


def start(session, locale="C.UTF-8", env=None, first_use=False, **options):
    """Starts Moravel in the locale with a fresh options folder. An options
    file is there before the start (the defaults, with `options` over them)
    unless this is a first use (and no options are given). env adds to the
    program's environment."""
    config_home = tempfile.mkdtemp(prefix="config-", dir=session.folder)
    if options or not first_use:
        write_options(config_home, **dict(DEFAULT_OPTIONS, **options))
    return Moravel(session, PROGRAM, config_home, locale=locale, env=env)


def choose(moravel, choice, closes=True, scale=1):
    """Clicks a choice (练习, 测试, 退出) in the mode chooser, which shows its
    three with none chosen, and waits for the chooser to close unless told
    not to (closes=False: the caller times or watches the closing itself)."""
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    buttons = {name: moravel.find("radio button", name, root=chooser) for name in ("练习", "测试", "退出")}
    assert all(buttons.values()), f"chooser choices: {buttons}"
    assert not any(moravel.is_checked(b) for b in buttons.values()), "the chooser opened with a choice made"
    # A click moves the pointer with --sync, which waits forever for a move
    # to where the pointer already is (the same chooser's choice again).
    moravel.session.x("xdotool", "mousemove", "0", "0")
    moravel.click(buttons[choice], scale)
    if closes:
        wait_chooser_closed(moravel)


def wait_chooser_closed(moravel):
    wait_for("the chooser to close", lambda: moravel.find("dialog", "Moravel") is None)


def start_test(session, locale="C.UTF-8", env=None, first_use=False, scale=1, **options):
    """Starts Moravel (as start does) and a test from its chooser; returns
    once a row of targets is drawn and the first entry box has the focus."""
    moravel = start(session, locale, env, first_use, **options)
    choose(moravel, "测试", scale=scale)
    wait_for("a row of targets", lambda: all(moravel.targets()))
    wait_for("the focus in the first entry box", lambda: moravel.is_focused(moravel.box("输入 1")))
    return moravel


def gone(moravel, role, name):
    """A wait for a window to go, through a bus whose objects may vanish
    while they are read."""
    def check():
        try:
            return moravel.find(role, name) is None
        except Exception:
            return False

    wait_for(f"{name} to close", check)


def main_window(moravel):
    return moravel.wait("the main window", "frame", "Moravel")


def stop(moravel):
    """Closes the main window and waits for the program to end."""
    moravel.session.close_window("Moravel")
    moravel.wait_exit()


def time_left_of(moravel):
    """The seconds that the time-left text shows."""
    text = moravel.label_text("剩余时间:")
    match = re.fullmatch(r"剩余时间:(\d+) 秒", text or "")
    assert match, f"time left reads {text!r}"
    return int(match.group(1))


def clock_label(moravel, window):
    """The clock: the label at the place the form gives it in the main
    window's client area."""
    wx, wy, _, _ = moravel.extents(window)
    place = forms.rect("main", "stSysTime")[:2]
    for node in moravel.nodes(window):
        if node.getRoleName() == "label":
            x, y, _, _ = moravel.extents(node)
            if (x - wx, y - wy) == place:
                return node
    return None


def wrong_length_box(moravel, time_dialog):
    """Types a length that is no number into the time dialog and confirms
    it; returns the message box that says so."""
    field = next(n for n in moravel.nodes(time_dialog) if n.getRoleName() == "text")
    field.queryEditableText().setTextContents("abc")
    moravel.find("push button", "确定", root=time_dialog).queryAction().doAction(0)
    return moravel.wait("the message box", "alert", "Moravel")


def end_empty_exercise(moravel, box):
    """Answers the message box of a wrong length with OK and closes the time
    dialog without a length: the exercise ends at once in a result, which is
    closed too."""
    session = moravel.session
    moravel.find("push button", "OK", root=box).queryAction().doAction(0)
    gone(moravel, "alert", "Moravel")
    session.close_window("时间设置")
    gone(moravel, "dialog", "时间设置")
    moravel.wait("the result of the empty exercise", "dialog", "测试结果", timeout=5)
    session.close_window("测试结果")
    gone(moravel, "dialog", "测试结果")
