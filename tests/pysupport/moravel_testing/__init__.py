"""What the Python tests share, the counterpart of tests/support/ for the
C++ ones. The scripts under tests/display/, tests/windows/ and bench/ are
scenarios: they import this package and nothing of one another.

  waiting    wait_for and the other bounded waits on a condition
  forms      the windows' sizes and controls' places, read from forms/*.ui
  options    the options key, its values' names and defaults (settings.json),
             the options file
  contrast   relative luminance and contrast ratio
  pictures   the screen's pixels: grabbed, compared, saved
  xsession   a private X display (Xvfb, buses, a window manager) and its windows
  program    the Linux program on that display, read through AT-SPI
  wine       the Windows program under Wine on that display, read from pixels
  glyphs     undrawn glyphs (.notdef boxes) in a picture
  pe         the Windows exe's headers, imports and resources
  runner     a file of scenarios as a program, and the PASS/FAIL of a test run

A script finds the package with one line:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))
"""

import os

PROJECT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
