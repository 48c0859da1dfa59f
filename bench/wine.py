#!/usr/bin/env python3
"""moravel.exe against a bare static Qt Widgets exe (floor.exe), under Wine.

Both run one after the other, the order turning every round, in one private
Xvfb and one Wine prefix whose wineserver stays up, as on a desktop where
Wine already runs. Per program:

  size        the exe's bytes (both are linked without symbol tables)
  start-up    from just before the exe is started to the mapping of its
              first window (Moravel: the chooser); the median of the runs

Usage: wine.py --runs N --prefix DIR floor.exe moravel.exe
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pysupport"))

from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.xsession import Session  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.error import XError  # noqa: E402


def mapped_top_levels(screen):
    """Wine's mapped top-level windows of a real size (Wine also maps 1x1 helpers)."""
    found = set()
    for window in screen.root.query_tree().children:
        try:
            if window.get_attributes().map_state != X.IsViewable:
                continue
            geometry = window.get_geometry()
        except XError:  # gone since the listing
            continue
        if geometry.width >= 100 and geometry.height >= 50:
            found.add(window.id)
    return found


def start_up(session, screen, env, exe):
    """Seconds from exec to the first window mapped; the program is then ended."""
    before = mapped_top_levels(screen)
    start = time.monotonic()
    process = session.spawn(os.path.basename(exe), ["wine", exe], env)
    try:
        wait_for(f"a window of {exe}", lambda: mapped_top_levels(screen) - before, timeout=60, interval=0.005)
        return time.monotonic() - start
    finally:
        process.kill()
        process.wait(timeout=30)
        wait_for(f"the windows of {exe} to go", lambda: not (mapped_top_levels(screen) - before), timeout=30)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--prefix", required=True, help="the Wine prefix to run in (made if missing)")
    parser.add_argument("floor")
    parser.add_argument("moravel")
    args = parser.parse_args()
    programs = {"floor": args.floor, "moravel": args.moravel}

    with Session() as session:
        env = dict(session.env, WINEPREFIX=args.prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("QT_QPA_PLATFORM", None)
        subprocess.run(["wineboot", "--init"], env=env, check=True, capture_output=True, timeout=300)
        server = session.spawn("wineserver", ["wineserver", "--persistent", "--foreground"], env)
        screen = xdisplay.Display(env["DISPLAY"]).screen()
        try:
            times = {name: [] for name in programs}
            for exe in programs.values():  # warm the file cache and the server once
                start_up(session, screen, env, exe)
            for run in range(args.runs):
                order = list(programs.items())
                for name, exe in order[run % 2:] + order[:run % 2]:
                    times[name].append(start_up(session, screen, env, exe))
        finally:
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)
            server.wait(timeout=30)

    floor = {"size": os.path.getsize(args.floor), "start": statistics.median(times["floor"])}
    moravel = {"size": os.path.getsize(args.moravel), "start": statistics.median(times["moravel"])}
    print(f"{'':28}{'floor.exe':>14}{'moravel.exe':>14}{'ratio':>8}")
    for label, key, unit, scale in (("exe size", "size", "MB", 1 / 1e6),
                                    (f"start-up, median of {args.runs}", "start", "ms", 1000)):
        print(f"{label:28}{floor[key] * scale:>11.1f} {unit}{moravel[key] * scale:>11.1f} {unit}"
              f"{moravel[key] / floor[key]:>7.2f}x")
    print("start-up runs (ms): " + "; ".join(
        f"{name} " + " ".join(f"{t * 1000:.0f}" for t in values) for name, values in times.items()))


if __name__ == "__main__":
    main()
