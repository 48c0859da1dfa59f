"""A private X display for one test: Xvfb, a D-Bus session bus with the
accessibility (AT-SPI) bus, optionally a window manager (openbox), and a
scratch folder. Every wait is bounded, and every process a session starts
is ended when the session closes, also when a test fails."""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from .waiting import wait_for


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


KEYPAD = {**{str(d): f"KP_{d}" for d in range(10)}, ".": "KP_Decimal", "-": "KP_Subtract", "\n": "KP_Enter"}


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
                    for g in (top.get_geometry() for top, _ in titled_top_levels(screen, title))]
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
            for _, window in titled_top_levels(screen, title):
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
            clients = [client for _, client in titled_top_levels(screen, title)]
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

    def keypad_keys(self, text):
        """The keycodes (for xdotool key) that type text on the keypad, a
        line feed standing for keypad Enter. Keys go by keycode: given a
        keypad keysym, xdotool presses Num_Lock around the key whatever its
        state, and the program would count that extra key."""
        return [str(self.keycode(KEYPAD[c])) for c in text]

    def close(self):
        for process in reversed(self._processes):
            _end_group(process)
        _end_orphans()
        for log in self._logs:
            log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def titled_top_levels(screen, title):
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


def x_window(session, title):
    """The id of the mapped top-level window of that title (unframed)."""
    from Xlib import X, display

    screen = display.Display(session.env["DISPLAY"])
    try:
        net_wm_name = screen.intern_atom("_NET_WM_NAME")
        utf8 = screen.intern_atom("UTF8_STRING")
        for window in screen.screen().root.query_tree().children:
            name = window.get_full_property(net_wm_name, utf8)
            if name and name.value.decode() == title and window.get_attributes().map_state == X.IsViewable:
                return window.id
    finally:
        screen.close()
    raise AssertionError(f"no window {title!r}")


def switch_num_lock_off(session):
    session.x("xdotool", "key", "Num_Lock")
    wait_for("NumLock off", lambda: not session.num_lock_is_on(), timeout=5)
