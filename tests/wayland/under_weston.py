#!/usr/bin/env python3
"""Runs a test program under a Wayland compositor of its own: Weston's
headless backend, its socket in a private runtime folder, nothing shown on
any screen. The program gets the socket's full path as WAYLAND_DISPLAY, so
it may keep a runtime folder of its own.

    under_weston.py <program> [arguments...]

Exits with the program's code; 77 (skipped) where Weston is missing or does
not start. Weston's log is printed when the program fails.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77


def main():
    if not shutil.which("weston"):
        print("SKIP: weston is not installed")
        return SKIPPED
    runtime = tempfile.mkdtemp(prefix="moravel-weston-")
    os.chmod(runtime, 0o700)
    log_path = os.path.join(runtime, "weston.log")
    socket = os.path.join(runtime, "wayland-moravel")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
    env["XDG_RUNTIME_DIR"] = runtime
    weston = None
    try:
        with open(log_path, "wb") as log:
            # The pixman renderer draws the outputs, so a picture can be taken
            # (the screenshooter is offered with --debug only).
            weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=wayland-moravel",
                                       "--use-pixman", "--debug", "--width=1024", "--height=768", "--idle-time=0",
                                       "--no-config"],
                                      env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                      start_new_session=True)
        deadline = time.monotonic() + 20
        while not os.path.exists(socket):
            if weston.poll() is not None or time.monotonic() > deadline:
                print("SKIP: weston did not start:\n" + open(log_path, errors="replace").read())
                return SKIPPED
            time.sleep(0.05)
        env["WAYLAND_DISPLAY"] = socket
        env["MORAVEL_WESTON_RUNTIME"] = runtime
        code = subprocess.run(sys.argv[1:], env=env, timeout=240).returncode
        if code != 0:
            print("--- weston's log:\n" + open(log_path, errors="replace").read())
        return code
    finally:
        if weston is not None:
            try:
                os.killpg(weston.pid, signal.SIGTERM)
                weston.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                os.killpg(weston.pid, signal.SIGKILL)
                weston.wait()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
