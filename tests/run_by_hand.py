#!/usr/bin/env python3
"""The test programs run by hand, as a contributor would from the shell of
their own desktop: HOME and XDG_CONFIG_HOME name a home that holds another
program's settings and a Moravel options file of the person's own, and the
desktop's platform, scale and language are set. Every program runs whole and
then each of its test functions alone (none may need another to run first).
Afterwards the person's home must be exactly as it was.

Usage: run_by_hand.py TEST_PROGRAM...
"""

import hashlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pysupport"))

from moravel_testing.options import options_path, options_text  # noqa: E402

PERSON_OPTIONS = options_text(isFirstUse="false", tmTest="45", tmDelay="777")


def make_home(root):
    """A person's home with settings of their own; returns it."""
    home = os.path.join(root, "home")
    files = {
        options_path(".config"): PERSON_OPTIONS,
        ".config/otherprogram/settings.ini": "[General]\ncolour=dark\n",
        ".config/otherprogram/history": "first\nsecond\n",
        ".local/share/otherprogram/data": "kept\n",
        "notes.txt": "a file of the person's\n",
    }
    for path, text in files.items():
        full = os.path.join(home, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return home


def snapshot(home):
    """Every entry under the home: its kind, mode, time and content's hash."""
    entries = {}
    for folder, dirs, files in os.walk(home):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            # A folder's time changes when anything is made in it, even if
            # it is taken away again.
            entries[os.path.relpath(path, home)] = (st.st_mode, st.st_mtime_ns, digest)
    return entries


def functions_of(program, env):
    listed = subprocess.run([program, "-functions"], env=env, capture_output=True, text=True, timeout=60)
    if listed.returncode != 0:
        sys.exit(f"{program} -functions failed:\n{listed.stdout}{listed.stderr}")
    return [line.strip().removesuffix("()") for line in listed.stdout.splitlines() if line.strip()]


def run(command, env, failures):
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        failures.append(f"{' '.join(command)} (exit {done.returncode}):\n{done.stdout[-3000:]}{done.stderr[-2000:]}")


def main():
    programs = sys.argv[1:]
    if not programs:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="moravel-by-hand-") as root:
        home = make_home(root)
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "TMPDIR": os.path.join(root, "tmp"),
            # A desktop's own: no display to reach, a scale, another language.
            "QT_QPA_PLATFORM": "xcb",
            "DISPLAY": ":999",
            "QT_SCALE_FACTOR": "1.5",
            "LANG": "de_DE.UTF-8",
            "LC_ALL": "de_DE.UTF-8",
            "LANGUAGE": "de",
        }
        os.makedirs(env["TMPDIR"])
        before = snapshot(home)
        failures = []
        runs = 0
        for program in programs:
            run([program], env, failures)
            runs += 1
            for function in functions_of(program, env):
                run([program, function], env, failures)
                runs += 1
        after = snapshot(home)
        changed = sorted(set(before) ^ set(after) | {p for p in before if p in after and before[p] != after[p]})
        leftovers = os.listdir(env["TMPDIR"])
        print(f"{runs} runs of {len(programs)} programs")
        for failure in failures:
            print("FAILED:", failure)
        if changed:
            print("the person's home changed:", ", ".join(changed))
        if leftovers:
            print("left in the temporary folder:", ", ".join(leftovers))
        return 1 if failures or changed or leftovers else 0


if __name__ == "__main__":
    sys.exit(main())
