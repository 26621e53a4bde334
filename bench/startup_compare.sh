#!/usr/bin/env bash
# The app's start-up against a bare Qt Quick window, whole process against whole process:
#
#   bare       build/bench/startup/startup_bare: a Window with one Text, loaded through
#              QQmlApplicationEngine, of the phone window's size
#   returning  lumivex for a returning user (onboarding done, permissions answered)
#   first      lumivex at its first launch (an empty data folder)
#
# Each run is measured from the exec (startup_launch notes the time and becomes the
# program) to the first frame the window presents: the first buffer swap, caught by the
# same preloaded probe (startup_firstframe) for every program, which also reads the peak
# resident memory at that moment and then ends the process. All runs share one virtual X
# display (Xvfb, no window manager), one session bus with a keyring, and the local stand-in
# service the app fetches its remote configuration from, as under ./run. Runs are
# interleaved (every kind once per round, in a rotating order; one warm-up round first,
# not counted) and the figures are medians.
#
#   bench/startup_compare.sh [build-dir] [rounds]     (rounds: at least 9; default 11)
#
# LUMIVEX_STARTUP_APP=PATH measures another build of the app (an older one, say) in the
# same way, against the same bare window.
#
# It prints a table and, for the returning user and the first launch, one line each:
#   returning user: startup ratio vs bare Qt Quick: X; memory ratio: Y
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-11}"
if ((rounds < 9)); then
    echo "$0: at least 9 rounds, for medians worth reading" >&2
    exit 2
fi

# A session bus with an unlocked keyring, as ./run gives the app without one.
if [[ -z "${LUMIVEX_STARTUP_BENCH_SESSION:-}" ]]; then
    "$root/tools/ensure-deps.sh"
    cmake --build "$build" --target lumivex devservice startup_bare startup_launch startup_firstframe >/dev/null
    export LUMIVEX_STARTUP_BENCH_SESSION=1
    exec dbus-run-session -- "$root/tools/with-keyring.sh" "$0" "$build" "$rounds"
fi

work="$build/bench/startup-compare"
rm -rf "$work"
mkdir -p "$work/desktop" "$work/devservice" "$work/config"
source "$root/tools/desktop-session.sh"
service_pid=""
cleanup() {
    [[ -n "$service_pid" ]] && kill "$service_pid" 2>/dev/null
    lumivex_stop_desktop
}
trap cleanup EXIT INT TERM

lumivex_start_xvfb "$work/desktop" 1280x1024x24 || exit 1
export DISPLAY="$LUMIVEX_DISPLAY" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# The stand-in service and the development configuration, as ./run makes them.
"$build/src/app/devservice" --state "$work/devservice" --port 0 >"$work/devservice.out" 2>"$work/devservice.log" &
service_pid=$!
ready=""
for _ in $(seq 300); do
    ready="$(grep -m1 '^devservice-ready ' "$work/devservice.out" || true)"
    [[ -n "$ready" ]] && break
    sleep 0.1
done
if [[ -z "$ready" ]]; then
    echo "The stand-in service did not get ready; see $work/devservice.log" >&2
    exit 1
fi
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<" $ready"; }
"$root/tools/dev-config.sh" "$work/lumivex.conf" "$(field port)" "$(field pin)" "$(field signing-key-file)"
export LUMIVEX_CONFIG="$work/lumivex.conf" LUMIVEX_EXTRA_CA_FILE="$work/devservice/rsa-cert.pem"
export XDG_CONFIG_HOME="$work/config"

# A returning user's data folder: the onboarding is done and both permissions were
# answered, so the launch asks nothing. Each run starts from a copy of it.
returning_template="$work/returning-template/lumivex"
mkdir -p "$returning_template"
printf '[defaults]\nisOnboardingComplete=true\nappOpenCount=3\n' >"$returning_template/defaults.ini"
printf '[notifications]\nauthorizationStatus=2\n\n[tracking]\nauthorizationStatus=3\n' \
    >"$returning_template/platform.ini"

app="${LUMIVEX_STARTUP_APP:-$build/src/app/lumivex}"
probe="$build/bench/startup/libstartup_firstframe.so"
launch="$build/bench/startup/startup_launch"
result="$work/frame"

# run KIND: prints "<nanoseconds to the first frame> <peak kB>".
run() {
    local kind="$1" data="$work/data-$1" program
    rm -rf "$data" "$result"
    mkdir -p "$data"
    case "$kind" in
    bare) program="$build/bench/startup/startup_bare" ;;
    returning)
        cp -r "$work/returning-template/lumivex" "$data/"
        program="$app"
        ;;
    first) program="$app" ;;
    esac
    XDG_DATA_HOME="$data" LD_PRELOAD="$probe" LUMIVEX_FIRST_FRAME_OUT="$result" \
        timeout 60 "$launch" "$program" >>"$work/$kind.log" 2>&1 || true
    if [[ ! -s "$result" ]]; then
        echo "$0: $kind showed no frame; see $work/$kind.log" >&2
        exit 1
    fi
    cat "$result"
}

kinds=(bare returning first)
for ((round = 0; round <= rounds; ++round)); do
    for ((i = 0; i < ${#kinds[@]}; ++i)); do
        kind="${kinds[(round + i) % ${#kinds[@]}]}"
        line="$(run "$kind")"
        ((round == 0)) || echo "$line" >>"$work/$kind.times"
    done
done

# median FILE COLUMN
median() {
    sort -n -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
declare -A ms mib
for kind in "${kinds[@]}"; do
    ms[$kind]="$(awk -v n="$(median "$work/$kind.times" 1)" 'BEGIN { printf "%.1f", n / 1e6 }')"
    mib[$kind]="$(awk -v k="$(median "$work/$kind.times" 2)" 'BEGIN { printf "%.1f", k / 1024 }')"
done

echo "Exec to first frame, medians of $rounds interleaved rounds ($(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-12s %12s %16s\n' "" "time (ms)" "peak memory (MiB)"
for kind in "${kinds[@]}"; do
    printf '%-12s %12s %16s\n' "$kind" "${ms[$kind]}" "${mib[$kind]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for kind in returning first; do
    label="returning user"
    [[ $kind == first ]] && label="first launch"
    echo "$label: startup ratio vs bare Qt Quick: $(ratio "${ms[$kind]}" "${ms[bare]}");" \
        "memory ratio: $(ratio "${mib[$kind]}" "${mib[bare]}")"
done
