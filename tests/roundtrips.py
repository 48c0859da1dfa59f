#!/usr/bin/python3
"""The calls that a drill start and a save make on the options file and its
folder, counted: on a home on the network each is a round trip that the window
waits for (sshfs at 200 ms: about 0.3 s per open or look), so their number is
the freeze. Runs build/moravel_slowhome (the real main window's StartTest and
the save of "确定", offscreen) under strace and counts, step by step, the calls
that name a path in the options folder or use a descriptor opened there.

    roundtrips.py MORAVEL_SLOWHOME

Exit 77 (skipped) when strace cannot trace a program here.
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "pysupport"))

from moravel_testing.options import options_path  # noqa: E402

# Step: (most calls in all, most opens of the options file itself). A later
# start checks the kept parse by one look at the file's stamps; a start after
# a change reads the file once; a save reads it once under the lock and
# writes it once. A first use reads the missing file, writes the defaults and
# reads them (and makes the folder, and looks for leftovers once a run).
# Before these were counted, every start made 56 to 60 calls (12 opens of
# the file), a save 34 and a first use 60.
LIMITS = {
    'first-use': (40, 3),
    'start-after-a-change': (7, 1),
    'later-start': (1, 0),
    'start-after-that': (1, 0),
    'save': (24, 1),
    'start-after-the-save': (7, 1),
}
ROUNDS = 2


def count(trace, options_file):
    steps = {}
    step = None
    for line in trace.splitlines():
        mark = re.search(r'"/moravel-step/([^"]+)"', line)
        if mark:
            step = None if mark.group(1) == 'end' else mark.group(1)
            if step:
                steps.setdefault(step, []).append(collections.Counter())
            continue
        # A call that strace shows in two halves is counted once.
        if step is None or os.path.dirname(options_file) not in line or 'resumed>' in line:
            continue
        call = re.sub(r'^(\[pid +\d+\] |\d+ +)', '', line).split('(')[0]
        opened = call in ('open', 'openat') and f'/{os.path.basename(options_file)}"' in line
        steps[step][-1][call] += 1
        steps[step][-1]['(opens of the file)'] += 1 if opened else 0
    return steps


def main():
    program = os.path.abspath(sys.argv[1])
    if shutil.which('strace') is None or subprocess.run(
            ['strace', '-qq', '-o', '/dev/null', 'true']).returncode != 0:
        print('strace cannot trace a program here')
        return 77
    with tempfile.TemporaryDirectory(prefix='moravel-roundtrips-') as scratch:
        config = os.path.join(scratch, 'config')
        os.mkdir(config)
        environment = dict(os.environ, HOME=os.path.join(scratch, 'home'), XDG_CONFIG_HOME=config,
                           XDG_RUNTIME_DIR=scratch, QT_QPA_PLATFORM='offscreen')
        # LeakSanitizer cannot run under a tracer (the sanitizer build).
        environment['ASAN_OPTIONS'] = ':'.join(filter(None, [os.environ.get('ASAN_OPTIONS'), 'detect_leaks=0']))
        trace_file = os.path.join(scratch, 'trace')
        run = subprocess.run(['strace', '-f', '-y', '-qq', '-o', trace_file, '-e', 'trace=%file,%desc',
                              program, str(ROUNDS)], env=environment, capture_output=True, text=True,
                             timeout=120)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        with open(trace_file, encoding='utf-8', errors='replace') as trace:
            steps = count(trace.read(), options_path(config))

    failures = []
    for step, (most_calls, most_opens) in LIMITS.items():
        rounds = steps.get(step, [])
        if len(rounds) != ROUNDS:
            failures.append(f'{step}: seen {len(rounds)} times, not {ROUNDS}')
            continue
        for number, calls in enumerate(rounds, 1):
            opens = calls.pop('(opens of the file)')
            total = sum(calls.values())
            print(f'{step} (round {number}): {total} calls, {opens} opens of the file: {dict(calls)}')
            if total > most_calls or opens > most_opens:
                failures.append(f'{step} (round {number}): {total} calls and {opens} opens, '
                                f'at most {most_calls} and {most_opens}')
    for failure in failures:
        print('FAIL:', failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
