#!/usr/bin/python3
"""Measures programs against the floor (a bare Qt window), side by side.

Every program runs in one private Xvfb with a D-Bus session and the
accessibility bus on (the real-display tests' session), one after the other,
the order turning each round, so that whatever else the machine does falls on
all of them alike. Per run of a program:

  start       exec to the first paint of its first window, and the CPU the
              process has used by then (the paint logger, preloaded, notes both)
  idle        CPU while a drill runs and nobody types
  flag        CPU while the error flag is up (Moravel: a wrong entry with a
              long error time; the floor: idle)
  keys        keypad keys through XTest (two digits and Enter, over and over,
              error time 0): CPU per key, and the time from a digit key to the
              next paint of the window
  memory      peak resident set (VmHWM) at the end

Two floors run alongside: the bare window (start, memory and keys are
measured against it) and the drill floor, which does a running drill's
visible work and nothing more, a focused line edit with its caret blinking
and a countdown and a clock label that change once a second (idle and flag
are measured against it). Prints, per metric, the median and range of each
program and its ratio to its floor's median.

With --instructions it instead counts, under callgrind, the instructions each
program runs from exec to its first paint: one run each, the same count every
time whatever else the machine does, for comparing start-up on a busy machine.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "pysupport"))

# The real-display tests' private X session and the program in it.
from moravel_testing.options import DEFAULT_OPTIONS, write_options  # noqa: E402
from moravel_testing.program import Moravel  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.xsession import Session  # noqa: E402


def task_cpu_ns(pid):
    """CPU time of every live thread of the process, in nanoseconds."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def wakeups(pid):
    """Voluntary context switches of every live thread: how often it slept."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def vm_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM")


def read_paints(path):
    paints = []
    try:
        with open(path) as f:
            for line in f:
                at, cpu = line.split()
                paints.append((int(at), int(cpu)))
    except FileNotFoundError:
        pass
    return paints


class Input:
    """Real X input through XTest."""

    def __init__(self, display_name):
        from Xlib import X, XK, display
        from Xlib.ext import xtest

        self.X, self.XK, self.xtest = X, XK, xtest
        self.d = display.Display(display_name)

    def keycode(self, name):
        return self.d.keysym_to_keycode(self.XK.string_to_keysym(name))

    def key(self, code):
        """Presses and releases a key; returns when the press was sent."""
        self.xtest.fake_input(self.d, self.X.KeyPress, code)
        self.d.sync()
        sent = time.monotonic_ns()
        self.xtest.fake_input(self.d, self.X.KeyRelease, code)
        self.d.sync()
        return sent

    def focus_largest(self, title):
        """Gives the input focus to the largest mapped window of that title."""
        best = None
        for window in self.d.screen().root.query_tree().children:
            name = window.get_wm_name()
            if name != title or window.get_attributes().map_state != self.X.IsViewable:
                continue
            g = window.get_geometry()
            if best is None or g.width * g.height > best[0]:
                best = (g.width * g.height, window)
        if best:
            best[1].set_input_focus(self.X.RevertToParent, self.X.CurrentTime)
            self.d.sync()


def write_flag_options(folder, delay):
    """The defaults, with the flag's wait the bench times."""
    write_options(folder, **dict(DEFAULT_OPTIONS, tmDelay=str(delay)))


def measure(session, inp, name, argv, floor_title, args, paintlog):
    is_floor = floor_title is not None
    scratch = tempfile.mkdtemp(prefix="moravel-bench-")
    config = os.path.join(scratch, "config")
    write_flag_options(config, args.flag_ms)
    paint_file = os.path.join(scratch, "paints")
    env = dict(session.env, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               LC_ALL="C.UTF-8", LD_PRELOAD=paintlog, BENCH_PAINT_LOG=paint_file)
    result = {}
    t0 = time.monotonic_ns()
    process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_for(f"{name}'s first paint", lambda: read_paints(paint_file), timeout=20, interval=0.005)
        first_at, first_cpu = read_paints(paint_file)[0]
        result["start_ms"] = (first_at - t0) / 1e6
        result["start_cpu_ms"] = first_cpu / 1e3
        time.sleep(0.5)

        if not is_floor:
            moravel = Moravel.attach(session, process, config)
            chooser = moravel.wait("the mode chooser", "dialog", "Moravel")
            # The click's move waits for the pointer to move: never to where it is.
            session.x("xdotool", "mousemove", "0", "0")
            moravel.click(moravel.find("radio button", "测试", root=chooser))
            time.sleep(1.0)
        inp.focus_largest(floor_title or "Moravel")
        time.sleep(0.5)

        cpu, wake, at = task_cpu_ns(process.pid), wakeups(process.pid), time.monotonic()
        time.sleep(args.idle_s)
        span = time.monotonic() - at
        result["idle_pct"] = (task_cpu_ns(process.pid) - cpu) / 1e9 / span * 100
        result["idle_wakeups"] = (wakeups(process.pid) - wake) / span

        # A wrong entry raises the flag for flag_ms; measured inside that time.
        zero, enter = inp.keycode("KP_0"), inp.keycode("KP_Enter")
        inp.key(zero)
        inp.key(zero)
        inp.key(enter)
        time.sleep(0.2)
        cpu, wake, at = task_cpu_ns(process.pid), wakeups(process.pid), time.monotonic()
        time.sleep(args.flag_ms / 1000 - 0.5)
        span = time.monotonic() - at
        result["flag_pct"] = (task_cpu_ns(process.pid) - cpu) / 1e9 / span * 100
        result["flag_wakeups"] = (wakeups(process.pid) - wake) / span
        time.sleep(0.6)

        if not is_floor:
            write_flag_options(config, 0)
            moravel.click(moravel.find("push button", "测试"))  # a new drill, error time 0
            time.sleep(0.5)
        codes = [inp.keycode("KP_1"), inp.keycode("KP_2"), enter]
        sent = []
        cpu = task_cpu_ns(process.pid)
        paints_before = len(read_paints(paint_file))
        for i in range(args.keys):
            code = codes[i % 3]
            at = inp.key(code)
            if code != enter:
                sent.append(at)
            # Paced, so that each key's paint comes before the next key.
            while time.monotonic_ns() - at < args.key_gap_ms * 1e6:
                pass
        time.sleep(0.3)
        result["key_cpu_ms"] = (task_cpu_ns(process.pid) - cpu) / 1e6 / args.keys
        paints = [at for at, _ in read_paints(paint_file)[paints_before:]]
        latencies = []
        j = 0
        for at in sent:
            while j < len(paints) and paints[j] < at:
                j += 1
            if j < len(paints) and paints[j] - at < args.key_gap_ms * 1e6:
                latencies.append((paints[j] - at) / 1e6)
        if latencies:
            latencies.sort()
            result["latency_ms"] = statistics.median(latencies)
            result["latency_p99_ms"] = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
        result["hwm_mib"] = vm_hwm_kib(process.pid) / 1024
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return result


def first_paint_instructions(session, argv, args, paintlog):
    """Instructions from exec to the first flush of window pixels (callgrind)."""
    scratch = tempfile.mkdtemp(prefix="moravel-bench-")
    config = os.path.join(scratch, "config")
    write_flag_options(config, args.flag_ms)
    paint_file = os.path.join(scratch, "paints")
    profile = os.path.join(scratch, "callgrind.out")
    env = dict(session.env, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               LC_ALL="C.UTF-8", LD_PRELOAD=paintlog, BENCH_PAINT_LOG=paint_file)
    process = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile] + argv, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        wait_for("the first paint under callgrind", lambda: read_paints(paint_file), timeout=180,
                         interval=0.01)
        subprocess.run(["callgrind_control", "--dump", str(process.pid)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

        def dumped_total():
            # The dump's summary line, once callgrind has written it.
            for name in os.listdir(scratch):
                if name.startswith("callgrind.out."):
                    with open(os.path.join(scratch, name)) as f:
                        for line in f:
                            if line.startswith("summary:"):
                                return int(line.split()[1])
            return None

        return wait_for("callgrind's dump", dumped_total, timeout=60)
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


FLOOR, DRILL_FLOOR = "floor", "drill floor"

# Each row with the floor it is measured against.
ROWS = [
    ("start_ms", "exec to first paint of the first window", "ms", FLOOR),
    ("start_cpu_ms", "CPU used by the first paint", "ms", FLOOR),
    ("hwm_mib", "peak RSS (VmHWM)", "MiB", FLOOR),
    ("idle_pct", "idle CPU with a drill running", "%", DRILL_FLOOR),
    ("idle_wakeups", "  wake-ups per second, idle", "/s", DRILL_FLOOR),
    ("flag_pct", "CPU while the error flag is up", "%", DRILL_FLOOR),
    ("flag_wakeups", "  wake-ups per second, flag up", "/s", DRILL_FLOOR),
    ("key_cpu_ms", "CPU per keystroke", "ms", FLOOR),
    ("latency_ms", "key to screen latency, median", "ms", FLOOR),
    ("latency_p99_ms", "key to screen latency, p99", "ms", FLOOR),
]


def fmt(value):
    return f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"


def report(results, names, runs):
    print(f"\n{runs} interleaved runs each; median (range); ratio to the median of the row's floor "
          f"(range of run ratios); start, memory and keys against the {FLOOR}, idle and flag against the "
          f"{DRILL_FLOOR}\n")
    header = "| metric | " + " | ".join(names) + " |"
    print(header)
    print("|---" * (len(names) + 1) + "|")
    for key, label, unit, floor in ROWS:
        cells = []
        base_values = [r[key] for r in results[floor] if key in r]
        base = statistics.median(base_values) if base_values else None
        for name in names:
            values = [r[key] for r in results[name] if key in r]
            if not values:
                cells.append("n/a")
                continue
            med = statistics.median(values)
            text = f"{fmt(med)} {unit} ({fmt(min(values))}-{fmt(max(values))})"
            if name not in (FLOOR, DRILL_FLOOR) and base:
                ratios = [v / base for v in values]
                text += f" **{med / base:.2f}** ({min(ratios):.2f}-{max(ratios):.2f})"
            cells.append(text)
        print(f"| {label} | " + " | ".join(cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--floor", required=True, help="the bare Qt window")
    parser.add_argument("--paintlog", required=True, help="the paint logger to preload")
    parser.add_argument("program", nargs="+", help="NAME=PATH of each Moravel to measure")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--idle-s", type=float, default=30)
    parser.add_argument("--flag-ms", type=int, default=5000)
    parser.add_argument("--keys", type=int, default=5000)
    parser.add_argument("--key-gap-ms", type=float, default=6)
    parser.add_argument("--instructions", action="store_true", help="count instructions to the first paint instead")
    args = parser.parse_args()
    # Ended by a signal, the session still ends every process it started
    # (a shell's background job ignores SIGINT unless told otherwise).
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda *_: sys.exit(1))

    # (name, argv, the floor's window title or None for a Moravel)
    programs = [(FLOOR, [args.floor], "floor"), (DRILL_FLOOR, [args.floor, "--drill"], "drill floor")]
    for spec in args.program:
        name, _, path = spec.partition("=")
        programs.append((name, [path], None))
    names = [p[0] for p in programs]
    results = {name: [] for name in names}
    if args.instructions:
        with Session() as session:
            counts = {name: first_paint_instructions(session, argv, args, args.paintlog)
                      for name, argv, _ in programs if name != DRILL_FLOOR}
        print("\ninstructions from exec to the first paint (callgrind); ratio to the floor\n")
        print("| program | instructions | ratio |\n|---|---|---|")
        for name in counts:
            print(f"| {name} | {counts[name] / 1e6:.1f} M | **{counts[name] / counts[FLOOR]:.2f}** |")
        return

    with Session() as session:
        inp = Input(session.env["DISPLAY"])
        for run in range(args.runs):
            order = programs[run % len(programs):] + programs[:run % len(programs)]
            for name, argv, floor_title in order:
                r = measure(session, inp, name, argv, floor_title, args, args.paintlog)
                results[name].append(r)
                print(f"run {run + 1} {name}: " + ", ".join(f"{k} {fmt(v)}" for k, v in r.items()), flush=True)
    report(results, names, args.runs)


if __name__ == "__main__":
    main()
