#!/usr/bin/env python3
"""Compares the light look of two Windows builds under Wine, pixel by pixel.

Take the pictures of each build with the look test, its light case alone:

  MORAVEL_EXE=A.exe MORAVEL_SHOTS=DIR_A MORAVEL_LOOK_CASES=light-96 \\
    WINEPREFIX=PREFIX WINEDEBUG=-all /usr/bin/python3 tests/windows/look.py

then: bench/wine_shots_compare.py DIR_A DIR_B. The main window's five status
texts are left out: they follow the clock and the typing speed.
"""

import os
import sys

from PIL import Image, ImageChops

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "pysupport"))

from moravel_testing import forms  # noqa: E402

# The status texts of the main window, at 96 DPI.
CHANGING = {"main": list(forms.status_texts().values())}
WINDOWS = ["chooser", "main", "options", "about", "time", "message"]


def main(first, second):
    same = True
    for name in WINDOWS:
        a = Image.open(f"{first}/look-light-96-{name}.png").convert("RGB")
        b = Image.open(f"{second}/look-light-96-{name}.png").convert("RGB")
        if a.size != b.size:
            print(f"{name}: {a.size[0]}x{a.size[1]} against {b.size[0]}x{b.size[1]}")
            same = False
            continue
        for x, y, w, h in CHANGING.get(name, []):
            a.paste((0, 0, 0), (x, y, x + w, y + h))
            b.paste((0, 0, 0), (x, y, x + w, y + h))
        differing = sum(1 for pixel in ImageChops.difference(a, b).getdata() if pixel != (0, 0, 0))
        print(f"{name}: {a.size[0]}x{a.size[1]}, {differing} pixels differ")
        same = same and differing == 0
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
