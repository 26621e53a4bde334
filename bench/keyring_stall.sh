#!/usr/bin/env bash
# The app's main loop and its quit while the keyring daemon is stopped (SIGSTOP), each run
# in a session bus and gnome-keyring of its own:
#  1. a whole generation run of the editing screen (upload and job-status polls against the
#     local stand-in, the Secret Service as the keychain): the main loop's longest gap;
#  2. quitting while the keychain's worker waits for the stopped keyring: the time from
#     the quit to the end of the process (tests/unit/tst_keyringfaults --quit-stopped).
# Medians over RUNS runs.
#
#   bench/keyring_stall.sh [build-dir] [runs] [polls] [photo-width]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
runs="${2:-5}"
polls="${3:-3}"
width="${4:-640}"

cmake --build "$build" --target bench_keyringstall lumivex_tests_services devservice >/dev/null
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
in_own_session() { env -u DBUS_SESSION_BUS_ADDRESS dbus-run-session -- "$root/tools/with-keyring.sh" "$@" 2>/dev/null; }

gaps=() quits=()
for ((i = 0; i < runs; i++)); do
    line="$(in_own_session "$build/bench/bench_keyringstall" "$polls" "$width")"
    echo "  run: $line"
    gaps+=("$(sed -n 's/.*longest_main_loop_gap_ms=\([0-9]*\).*/\1/p' <<<"$line")")
    line="$(in_own_session "$build/tests/lumivex_tests_services" tst_keyringfaults --quit-stopped | tr '\n' ' ')"
    echo "  quit: $line"
    quits+=("$(sed -n 's/.*quit-ms=\([0-9]*\).*/\1/p' <<<"$line")")
done
echo "keyring stopped, $runs runs, medians:"
echo "  longest main-loop gap over a generation run ($polls polls, ${width}px photo): $(printf '%s\n' "${gaps[@]}" | median) ms"
echo "  quit to process end: $(printf '%s\n' "${quits[@]}" | median) ms"
