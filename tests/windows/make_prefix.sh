#!/bin/sh
# Makes (or brings up to date) the scratch Wine prefix $WINEPREFIX and waits
# until Wine has written it out. No Mono or Gecko: nothing here needs them,
# and their installers would ask.
#
# Wine passes no QT_* variable of this machine's environment on, so the one
# the tests need is set in the account's own environment: without a console
# window Qt sends the test log to the debugger instead of the pipe CTest reads.
#
# Wine's menu builder is off while the prefix is made: it would copy the
# prefix's file types into this machine's own desktop menus. (It stays on
# afterwards: without it Wine makes no shortcut. The installer's test points
# it at a folder of its own.)
set -e
wine=$1 wineboot=$2 wineserver=$3
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" "$wineboot" --init
"$wine" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null
"$wineserver" --wait
