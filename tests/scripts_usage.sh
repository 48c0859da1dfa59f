#!/usr/bin/env bash
# The project's scripts called wrongly: each stops at once, before touching
# anything, with exit status 2 and its usage line (never bash's "unbound
# variable"); asked for help, each prints the usage and succeeds.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
failures=0

check() { # expected status, then the command line
  local expected=$1
  shift
  local output status
  output=$("$@" 2>&1 </dev/null)
  status=$?
  if [ "$status" -ne "$expected" ] || ! grep -q '^usage: ' <<<"$output" || grep -q 'unbound variable' <<<"$output"; then
    echo "FAIL: '$*' exited $status (expected $expected) and said:"
    sed 's/^/    /' <<<"$output"
    failures=$((failures + 1))
  fi
}

for script in scripts/install-packages.sh bench/shots.sh; do
  check 2 "$root/$script"
done
check 2 "$root/scripts/setup.sh" --no-such-option
check 2 "$root/scripts/windows.sh" extra
check 2 "$root/.ci/run" extra
check 2 "$root/bench/run.sh" --also
check 2 "$root/bench/run.sh" --quick --also
check 2 "$root/bench/run.sh" --also /path/without/a/name
check 2 "$root/bench/shots.sh" --compare a b
check 2 "$root/bench/shots.sh" only-one
for script in scripts/install-packages.sh scripts/setup.sh scripts/test.sh scripts/windows.sh .ci/run bench/run.sh \
  bench/shots.sh bench/wine.sh; do
  check 0 "$root/$script" --help
done

if ((failures)); then
  echo "FAIL: $failures of the scripts' usage checks"
  exit 1
fi
echo "PASS: every script called wrongly says its usage"
