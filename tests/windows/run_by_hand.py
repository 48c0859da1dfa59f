#!/usr/bin/env python3
"""The Windows test programs run by hand in an account that has options of
its own: HKEY_CURRENT_USER holds a Moravel options key and another program's
key, as a person's would. Every program runs whole, without CTest, and both
keys must read exactly as before afterwards, with nothing of the tests' own
branches left behind.

Usage: run_by_hand.py WINE TEST_PROGRAM.exe...   (WINEPREFIX names the account)
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.options import SHORT_REGISTRY_KEY as PERSON_KEY  # noqa: E402

OTHER_KEY = r"HKCU\Software\Another Program"
TEST_RUNS_KEY = r"HKCU\Software\Moravel test runs"


def reg(wine, *arguments, check=True):
    done = subprocess.run([wine, "reg", *arguments], capture_output=True, text=True, timeout=120)
    if check and done.returncode != 0:
        sys.exit(f"reg {' '.join(arguments)} failed: {done.stdout}{done.stderr}")
    return done


def snapshot(wine):
    return {key: reg(wine, "query", key, "/s").stdout for key in (PERSON_KEY, OTHER_KEY)}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    wine, programs = sys.argv[1], sys.argv[2:]
    for name, value in (("isFirstUse", "false"), ("tmTest", "45"), ("tmDelay", "777"), ("dataOT", "3")):
        reg(wine, "add", PERSON_KEY, "/v", name, "/d", value, "/f")
    reg(wine, "add", OTHER_KEY, "/v", "colour", "/d", "dark", "/f")
    before = snapshot(wine)
    failures = []
    try:
        for program in programs:
            done = subprocess.run([wine, program], capture_output=True, text=True, timeout=300)
            if done.returncode != 0:
                failures.append(f"{program} (exit {done.returncode}):\n{done.stdout[-3000:]}{done.stderr[-2000:]}")
        after = snapshot(wine)
        left = reg(wine, "query", TEST_RUNS_KEY, check=False).returncode == 0
    finally:
        # The other tests of this prefix start from an account without options.
        for key in (PERSON_KEY, OTHER_KEY):
            reg(wine, "delete", key, "/f", check=False)
    print(f"{len(programs)} programs run by hand")
    for failure in failures:
        print("FAILED:", failure)
    for key in before:
        if before[key] != after[key]:
            print(f"{key} changed:\n--- before\n{before[key]}--- after\n{after[key]}")
    if left:
        print(f"{TEST_RUNS_KEY} was left behind")
    return 1 if failures or before != after or left else 0


if __name__ == "__main__":
    sys.exit(main())
