#!/bin/sh
# Makes (or brings up to date) the scratch Wine prefix $WINEPREFIX and waits
# until Wine has written it out. No Mono or Gecko: nothing here needs them,
# and their installers would ask.
set -e
"$1" --init
"$2" --wait
