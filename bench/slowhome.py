#!/usr/bin/python3
"""How long the window stands still at each drill start and save when the
home is on a slow network: build/moravel_slowhome run with its options folder
on a FUSE mount (bench/slowfs.py) whose every operation is delayed. Prints,
per step, the median time and the number of operations the mount answered.
Needs root (or FUSE for the user) and Debian's python3-fuse.

    bench/slowhome.py [--delay-ms 100] [--cache-s 0] [--rounds 3] [NAME=PROGRAM ...]

--cache-s: how long the kernel keeps names and attributes (slowfs.py); 0, the
default, makes every look at every folder on the way a round trip.

Without programs it measures build/moravel_slowhome; give NAME=PROGRAM pairs
to set builds side by side (e.g. before=/path/to/old/moravel_slowhome).
"""

import argparse
import collections
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STEPS = ['first-use', 'start-after-a-change', 'later-start', 'start-after-that', 'save', 'start-after-the-save']


def mounted(point):
    with open('/proc/self/mounts') as mounts:
        return any(line.split()[1] == point for line in mounts)


def measure(program, delay_ms, cache_s, rounds):
    with tempfile.TemporaryDirectory(prefix='moravel-slowhome-') as scratch:
        source, point, log = (os.path.join(scratch, name) for name in ('source', 'mount', 'log'))
        os.mkdir(source)
        os.mkdir(point)
        fs = subprocess.Popen(['/usr/bin/python3', os.path.join(HERE, 'slowfs.py'), source, point,
                               '--delay-ms', str(delay_ms), '--cache-s', str(cache_s), '--log', log, '-f'])
        try:
            deadline = time.monotonic() + 20
            while not mounted(point):
                if fs.poll() is not None or time.monotonic() > deadline:
                    sys.exit('the slow mount did not come up')
                time.sleep(0.05)
            environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(point, 'config'),
                               HOME=os.path.join(scratch, 'home'), XDG_RUNTIME_DIR=scratch,
                               QT_QPA_PLATFORM='offscreen')
            run = subprocess.run([program, str(rounds)], env=environment, capture_output=True, text=True,
                                 timeout=3600)
            if run.returncode != 0:
                sys.exit(f'{program} failed: {run.stderr}')
        finally:
            subprocess.run(['fusermount', '-u', point])
            fs.wait(timeout=30)
        answered = []
        with open(log) as lines:
            for line in lines:
                moment, op = line.split()[:2]
                answered.append((float(moment), op))
    steps = collections.defaultdict(list)
    for line in run.stdout.splitlines():
        if line.startswith('step '):
            _, name, begin, end = line.split()
            begin, end = float(begin), float(end)
            ops = collections.Counter(op for moment, op in answered if begin <= moment <= end)
            steps[name].append((end - begin, ops))
    return steps


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--delay-ms', type=float, default=100)
    parser.add_argument('--cache-s', type=float, default=0)
    parser.add_argument('--rounds', type=int, default=3)
    parser.add_argument('programs', nargs='*')
    options = parser.parse_args()
    programs = [tuple(p.split('=', 1)) for p in options.programs] or [
        ('this build', os.path.join(HERE, '..', 'build', 'moravel_slowhome'))]

    print(f'each operation of the mount delayed {options.delay_ms:g} ms, names and attributes kept '
          f'{options.cache_s:g} s; median of {options.rounds} rounds')
    print(f'{"step":<22}' + ''.join(f'{name:>34}' for name, _ in programs))
    results = [measure(program, options.delay_ms, options.cache_s, options.rounds) for _, program in programs]
    for step in STEPS:
        cells = []
        for result in results:
            rounds = result.get(step, [])
            if not rounds:
                cells.append(f'{"-":>34}')
                continue
            seconds = statistics.median(r[0] for r in rounds)
            ops = statistics.median(sum(r[1].values()) for r in rounds)
            cells.append(f'{seconds:>12.2f} s {ops:>6.0f} operations  ')
        print(f'{step:<22}' + ''.join(cells))
    for (name, _), result in zip(programs, results):
        for step in STEPS:
            if result.get(step):
                print(f'{name}, {step}, operations of the first round:', dict(result[step][0][1]))


if __name__ == '__main__':
    main()
