"""Runs Moravel on a private X display and drives it from outside.

A Session owns a private Xvfb, a private D-Bus session bus with the
accessibility (AT-SPI) bus, and a scratch folder. A Moravel is the program
started in it as a plain process. The tests press keys and click only with
real X input (xdotool), and read the program only through AT-SPI and its
options file (and the screen's pixels for a screenshot): nothing inside the
program knows it is being tested.

Every wait is bounded, and every process a session starts is ended when the
session closes, also when a test fails.
"""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

DEFAULT_TIMEOUT = 10.0


def wait_for(what, predicate, timeout=DEFAULT_TIMEOUT, interval=0.05):
    """Polls predicate until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _read_line(fd, timeout, what):
    """Reads one line that a child writes to the pipe fd."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"timed out waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            raise AssertionError(f"{what}: the process ended without an answer")
        data += chunk
    return data.decode().strip()


class Session:
    """Xvfb, D-Bus session and AT-SPI buses, private to one test."""

    def __init__(self, screen="1024x768", window_manager=False, resources=None):
        """resources: X resources (as xrdb reads them, "Xft.dpi: 192") loaded
        before the window manager starts, as a desktop session loads them."""
        self.screen = screen
        self.window_manager = window_manager
        self.resources = resources
        self.folder = tempfile.mkdtemp(prefix="moravel-display-")
        self._processes = []
        self.env = {}
        self.atspi = None
        self._logs = []
        self._keycodes = {}

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def spawn(self, name, argv, env, pass_fds=()):
        """Starts a child in a process group of its own, logging to a file,
        so that closing the session ends it and whatever it started."""
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        self._logs.append(log)
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   pass_fds=pass_fds, start_new_session=True, preexec_fn=_die_with_parent)
        self._processes.append(process)
        return process

    def log(self, name):
        try:
            with open(os.path.join(self.folder, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return "(not started)"

    def _start(self):
        _become_subreaper()
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                             "SESSION_MANAGER", "XAUTHORITY", "QT_QPA_PLATFORM")}
        base["XDG_RUNTIME_DIR"] = runtime

        # Xvfb picks a free display itself and tells its number. Without
        # -noreset it would reset (NumLock too) whenever its last client left.
        read_end, write_end = os.pipe()
        try:
            self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                                "-screen", "0", self.screen + "x24"], base, pass_fds=(write_end,))
            os.close(write_end)
            display = ":" + _read_line(read_end, 10, "Xvfb's display number")
        finally:
            os.close(read_end)
        base["DISPLAY"] = display

        read_end, write_end = os.pipe()
        try:
            self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"], base,
                       pass_fds=(write_end,))
            os.close(write_end)
            base["DBUS_SESSION_BUS_ADDRESS"] = _read_line(read_end, 10, "the D-Bus session address")
        finally:
            os.close(read_end)
        self.env = base

        self.spawn("atspi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], base)
        if self.resources:
            subprocess.run(["xrdb", "-merge"], input=self.resources + "\n", env=base, text=True, timeout=10,
                           check=True)
        if self.window_manager:
            # A small window manager that frames windows as desktops do.
            self.spawn("openbox", ["openbox", "--sm-disable"], base)
            wait_for("the window manager", self._window_manager_running)
        # This process talks to the same buses and display.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = base[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        wait_for("the accessibility bus", self._atspi_bus_running)

        import pyatspi  # only now: it connects to the buses named above

        self.atspi = pyatspi
        self.switch_num_lock_on()

    def _window_manager_running(self):
        from Xlib import display

        screen = display.Display(self.env["DISPLAY"])
        try:
            root = screen.screen().root
            check = root.get_full_property(screen.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
            return check is not None and len(check.value) > 0
        finally:
            screen.close()

    def top_levels(self, title):
        """The outer extents (x, y, width, height) of every mapped top-level
        window of that title, frame included where a window manager has
        framed it, as the X server has them."""
        from Xlib import X, display

        screen = display.Display(self.env["DISPLAY"])
        try:
            return [(g.x, g.y, g.width, g.height)
                    for g in (top.get_geometry() for top, _ in _titled_top_levels(screen, title))]
        finally:
            screen.close()

    def top_level(self, title):
        """The outer extents of the one mapped top-level window of that title."""
        windows = wait_for(f"the window {title!r} on screen", lambda: self.top_levels(title))
        assert len(windows) == 1, f"{len(windows)} windows {title!r}: {windows}"
        return windows[0]

    def screen_size(self):
        width, height = self.screen.split("x")
        return int(width), int(height)

    def _atspi_bus_running(self):
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, timeout=5)
        return reply.returncode == 0

    def x(self, *argv, timeout=10):
        """Runs an X client (xdotool, xset) on the session's display."""
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout, check=True).stdout

    def close_window(self, title):
        """Asks the mapped top-level window of that title to close, with the
        message a window manager's close box sends (Xvfb has no window
        manager, so there is no close box to click). Qt on X11 appends the
        application's display name to a title that lacks it."""
        from Xlib import X, display, protocol

        screen = display.Display(self.env["DISPLAY"])
        try:
            net_wm_name = screen.intern_atom("_NET_WM_NAME")
            utf8 = screen.intern_atom("UTF8_STRING")
            protocols = screen.intern_atom("WM_PROTOCOLS")
            delete = screen.intern_atom("WM_DELETE_WINDOW")
            for _, window in _titled_top_levels(screen, title):
                message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
                window.send_event(message)
                screen.sync()  # processed before the connection goes
                return
            raise AssertionError(f"no mapped window {title!r}")
        finally:
            screen.close()

    def move_window(self, title, x, y):
        """Moves the mapped top-level window of that title, frame included,
        to x, y, as a person dragging it would (a window manager takes the
        request and moves the frame)."""
        from Xlib import display

        screen = display.Display(self.env["DISPLAY"])
        try:
            clients = [client for _, client in _titled_top_levels(screen, title)]
        finally:
            screen.close()
        assert len(clients) == 1, f"{len(clients)} windows {title!r}"
        self.x("xdotool", "windowmove", str(clients[0].id), str(x), str(y))

    def num_lock_is_on(self):
        state = re.search(r"Num Lock:\s+(on|off)", self.x("xset", "q"))
        return state and state.group(1) == "on"

    def keycode(self, keysym_name):
        """The keycode of the key that gives the keysym (with NumLock on,
        for the keypad)."""
        if keysym_name not in self._keycodes:
            from Xlib import XK, display

            screen = display.Display(self.env["DISPLAY"])
            try:
                code = screen.keysym_to_keycode(XK.string_to_keysym(keysym_name))
            finally:
                screen.close()
            assert code, f"no key gives {keysym_name}"
            self._keycodes[keysym_name] = code
        return self._keycodes[keysym_name]

    def switch_num_lock_on(self):
        # With NumLock off, xdotool would toggle it around every keypad key.
        if not self.num_lock_is_on():
            self.x("xdotool", "key", "Num_Lock")
        wait_for("NumLock on", self.num_lock_is_on, timeout=5)

    def close(self):
        for process in reversed(self._processes):
            _end_group(process)
        _end_orphans()
        for log in self._logs:
            log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def _titled_top_levels(screen, title):
    """The mapped top-level windows (frames, under a window manager) that
    hold a window of that title, each with that window. Qt on X11 appends
    the application's display name to a title that lacks it."""
    from Xlib import X

    net_wm_name = screen.intern_atom("_NET_WM_NAME")
    utf8 = screen.intern_atom("UTF8_STRING")

    def client(window, depth=0):
        name = window.get_full_property(net_wm_name, utf8)
        if name and name.value.decode() in (title, title + " \u2014 Moravel"):
            return window
        # A frame holds the client a level or two down.
        for child in window.query_tree().children if depth < 2 else ():
            found = client(child, depth + 1)
            if found:
                return found
        return None

    for window in screen.screen().root.query_tree().children:
        if window.get_attributes().map_state != X.IsViewable:
            continue
        found = client(window)
        if found:
            yield window, found


def _end_group(process, grace=3.0):
    """Ends a child, letting it end its own children first, then whatever
    is left of its process group."""
    try:
        process.terminate()
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait(timeout=grace)


def _prctl(option, value):
    import ctypes

    ctypes.CDLL(None, use_errno=True).prctl(option, value, 0, 0, 0)


def _become_subreaper():
    """Makes orphaned descendants (a bus daemon whose launcher has gone)
    children of this process, so that closing a session can end them."""
    PR_SET_CHILD_SUBREAPER = 36
    _prctl(PR_SET_CHILD_SUBREAPER, 1)


def _die_with_parent():
    """Runs in a child before it starts: should the test process be killed
    outright, with no chance to close its session, the child goes too."""
    PR_SET_PDEATHSIG = 1
    _prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _end_orphans():
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent's id is the second field after the command in brackets.
        if int(stat[stat.rindex(")") + 2:].split()[1]) == me:
            try:
                os.kill(int(entry), signal.SIGKILL)
                os.waitpid(int(entry), 0)
            except (ProcessLookupError, ChildProcessError):
                pass


KEYPAD = {**{str(d): f"KP_{d}" for d in range(10)}, ".": "KP_Decimal", "-": "KP_Subtract", "\n": "KP_Enter"}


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

    def click(self, node):
        x, y, width, height = self.extents(node)
        self.session.x("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")

    def keys(self, *keys):
        """Presses and releases keys, named by keysym or given as keycodes."""
        self.session.x("xdotool", "key", "--delay", "40", *keys)

    def type_on_keypad(self, text):
        """Types text on the keypad, a line feed standing for keypad Enter.
        Keys go by keycode: given a keypad keysym, xdotool presses Num_Lock
        around the key whatever its state, and the program would count that
        extra key."""
        self.keys(*[str(self.session.keycode(KEYPAD[c])) for c in text])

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
        write_png(path, grab(self.session.env["DISPLAY"], x, y, width, height), width, height)


# The options key and its first-use values, as the program declares them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "core", "settings.json"),
          encoding="utf-8") as _f:
    _SETTINGS = json.load(_f)
OPTIONS_KEY = _SETTINGS["key"]
DEFAULT_OPTIONS = {value["name"]: value["default"] for value in _SETTINGS["values"]}


def options_path(config_home):
    """The options file below a configuration folder: Software\\A\\B is A/B.reg."""
    parts = OPTIONS_KEY.split("\\")[1:]
    return os.path.join(config_home, *parts[:-1], parts[-1] + ".reg")


def write_options(config_home, **values):
    """Writes an options file as the program itself would leave it."""
    path = options_path(config_home)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    lines = ["Windows Registry Editor Version 5.00", "", f"[HKEY_CURRENT_USER\\{OPTIONS_KEY}]"]
    lines += [f'"{name}"="{value}"' for name, value in values.items()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def grab(display_name, x, y, width, height):
    """RGB bytes of a screen area, read from the X server."""
    from Xlib import X, display

    screen = display.Display(display_name)
    try:
        image = screen.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        # 24-bit visuals come as 32-bit little-endian pixels: B, G, R, unused.
        data = image.data
        rgb = bytearray(width * height * 3)
        rgb[0::3] = data[2::4]
        rgb[1::3] = data[1::4]
        rgb[2::3] = data[0::4]
        return bytes(rgb)
    finally:
        screen.close()


def write_png(path, rgb, width, height):
    """Writes RGB bytes (as grab returns them) to path as a PNG."""
    from PIL import Image

    Image.frombytes("RGB", (width, height), rgb).save(path, "PNG")


class Skip(Exception):
    """Raised by a scenario that this machine cannot run, with the reason;
    CTest counts it as skipped (SKIP_RETURN_CODE)."""


SKIPPED = 77


# The program under test: an installed copy when MORAVEL_PROGRAM names one,
# else the built one CTest names.
PROGRAM = os.environ.get("MORAVEL_PROGRAM") or os.environ.get("MORAVEL_BUILT_PROGRAM")


def start(session, locale="C.UTF-8", env=None, first_use=False, **options):
    """Starts Moravel in the locale with a fresh options folder. An options
    file is there before the start (the defaults, with `options` over them)
    unless this is a first use without options. env adds to the program's
    environment."""
    config_home = tempfile.mkdtemp(prefix="config-", dir=session.folder)
    if options or not first_use:
        write_options(config_home, **dict(DEFAULT_OPTIONS, **options))
    return Moravel(session, PROGRAM, config_home, locale=locale, env=env)


def choose(moravel, choice):
    """Clicks a choice in the mode chooser and waits for the chooser to close."""
    chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
    # A click moves the pointer with --sync, which waits forever for a move
    # to where the pointer already is (the same chooser's choice again).
    moravel.session.x("xdotool", "mousemove", "0", "0")
    moravel.click(moravel.find("radio button", choice, root=chooser))
    wait_for("the chooser to close", lambda: moravel.find("dialog", "Moravel") is None)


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


def main(scenarios, script, limit=45):
    """A file of scenarios run as a program (run_scenarios)."""
    import sys

    if sys.argv[1:] != ["--list"] and not PROGRAM:
        sys.exit("set MORAVEL_PROGRAM to the program to test")
    sys.exit(run_scenarios(scenarios, sys.argv[1:], os.path.abspath(script), limit))


def run_scenarios(scenarios, names, script, limit=45):
    """The command line of a file of scenarios: run one by name, all of them
    without names (each in a process of its own, as the accessibility library
    keeps to the buses it met first), or list them with --list. A scenario
    ends itself after `limit` seconds, well before CTest's limit, so that its
    session is closed and no process of it is left behind."""
    import sys
    import traceback

    if names == ["--list"]:
        print("\n".join(scenarios))
        return 0
    if len(names) == 1:
        name = names[0]
        began = time.monotonic()

        def give_up(signum, frame):
            raise AssertionError(f"stopped by signal {signum} (a scenario may take {limit} s)")

        signal.signal(signal.SIGALRM, give_up)
        signal.signal(signal.SIGTERM, give_up)
        signal.alarm(limit)
        try:
            # A scenario may ask for a screen of its own (screen size, window manager).
            with Session(**getattr(scenarios[name], "session", {})) as session:
                try:
                    scenarios[name](session)
                except Skip as reason:
                    print(f"SKIP {name}: {reason}")
                    return SKIPPED
                except BaseException:
                    traceback.print_exc()
                    print(f"--- Moravel's output:\n{session.log('moravel')}", file=sys.stderr)
                    raise
        except Exception as error:
            print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {type(error).__name__}: {error}")
            return 1
        print(f"PASS {name} ({time.monotonic() - began:.1f} s)")
        return 0
    failed = [name for name in names or scenarios
              if subprocess.run([sys.executable, script, name], timeout=120).returncode not in (0, SKIPPED)]
    print("failed: " + " ".join(failed) if failed else "all passed")
    return 1 if failed else 0
