#!/usr/bin/env bash
# How long the whole app takes to quit on a signal while a request to the generation
# service is under way (the stand-in holds its answer back): the medians over several runs
# of tests/e2e/tst_appquit, each run quitting mid-upload (SIGTERM, SIGINT, SIGHUP) and
# mid-poll (SIGTERM) in turn, from the signal to the end of the process.
#
#   bench/quit_time.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
runs="${2:-7}"

cmake --build "$build" --target lumivex_tests_quick devservice >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

for ((i = 0; i < runs; i++)); do
    "$build/tests/lumivex_tests_quick" tst_appquit quitsMidRequest 2>&1 |
        sed -n 's/^QINFO *: TestAppQuit::quitsMidRequest(\(.*\)) quit in \([0-9]*\) ms$/\1\t\2/p' >>"$work/times"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-22s %8s %8s %8s\n' "quit" "median" "min" "max"
cut -f1 "$work/times" | sort -u | while read -r row; do
    values="$(awk -F'\t' -v row="$row" '$1 == row { print $2 }' "$work/times")"
    printf '%-22s %6s ms %6s ms %6s ms\n' "$row" "$(median <<<"$values")" \
        "$(sort -n <<<"$values" | head -1)" "$(sort -n <<<"$values" | tail -1)"
done
