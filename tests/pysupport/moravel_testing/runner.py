"""How a test script runs: a file of real-display scenarios as a program
(one CTest test per scenario), and the PASS or FAIL line with its time that
ends every test script."""

import os
import signal
import subprocess
import sys
import time
import traceback

from .program import PROGRAM
from .xsession import Session


class Skip(Exception):
    """Raised by a scenario that this machine cannot run, with the reason;
    CTest counts it as skipped (SKIP_RETURN_CODE)."""


SKIPPED = 77


def run_test(body):
    """Runs body(), a whole test; prints its traceback if it fails, then
    FAIL or PASS with the seconds it took; returns the exit status."""
    began = time.monotonic()
    try:
        body()
    except Exception as error:
        traceback.print_exc()
        print(f"FAIL ({time.monotonic() - began:.1f} s): {type(error).__name__}: {error}")
        return 1
    print(f"PASS ({time.monotonic() - began:.1f} s)")
    return 0


def main(scenarios, script, limit=45):
    """A file of scenarios run as a program (run_scenarios)."""
    if sys.argv[1:] != ["--list"] and not PROGRAM:
        sys.exit("set MORAVEL_PROGRAM to the program to test")
    sys.exit(run_scenarios(scenarios, sys.argv[1:], os.path.abspath(script), limit))


def run_scenarios(scenarios, names, script, limit=45):
    """The command line of a file of scenarios: run one by name, all of them
    without names (each in a process of its own, as the accessibility library
    keeps to the buses it met first), or list them with --list. A scenario
    ends itself after `limit` seconds, well before CTest's limit, so that its
    session is closed and no process of it is left behind."""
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
