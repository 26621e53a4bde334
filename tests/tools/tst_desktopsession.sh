#!/usr/bin/env bash
# The virtual desktop ./run makes without a display (tools/desktop-session.sh): a display
# or a port that is in use is never taken, the VNC server is announced only where it
# really listens, and what cannot start says so.
set -euo pipefail
source "$(dirname "$0")/../../tools/desktop-session.sh"

work="$(mktemp -d)"
occupiers=()
cleanup() {
    lumivex_stop_desktop
    kill "${occupiers[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "PASS: $*"; }

# Someone else's programs, stood in for by a TLS server listening where we say.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=occupier \
    -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 2>/dev/null
occupy() { # ADDRESS:PORT; sets occupier
    openssl s_server -accept "$1" -cert "$work/cert.pem" -key "$work/key.pem" -quiet </dev/null >/dev/null 2>&1 &
    occupier=$!
    occupiers+=("$occupier")
    local port="${1##*:}" _
    for _ in $(seq 50); do
        lumivex_listening_ports | grep -qx "$port" && return 0
        sleep 0.1
    done
    fail "the stand-in for another program does not listen on $1"
}

# --- Displays -------------------------------------------------------------------------
mkdir -p "$work/theirs" "$work/ours"
lumivex_start_xvfb "$work/theirs" 640x480x24 || fail "a first virtual display does not start"
theirs="$LUMIVEX_DISPLAY"
lumivex_start_xvfb "$work/ours" 1111x777x24 || fail "a second virtual display does not start"
ours="$LUMIVEX_DISPLAY"
[[ "$ours" != "$theirs" ]] || fail "both virtual displays claim $ours"
[[ "$(DISPLAY="$ours" xdotool getdisplaygeometry)" == "1111 777" ]] ||
    fail "$ours is not the display that was started for it"
pass "a display in use ($theirs) is left alone; the new one is $ours"

if lumivex_start_xvfb "$work/ours" not-a-geometry 2>"$work/xvfb.err"; then
    fail "an Xvfb that cannot start is reported as started"
fi
[[ -z "${LUMIVEX_DISPLAY:-}" ]] || fail "a failed start still names display $LUMIVEX_DISPLAY"
grep -q "did not start; see $work/ours/xvfb.log" "$work/xvfb.err" || fail "no reason given: $(cat "$work/xvfb.err")"
pass "an Xvfb that cannot start says so"

# --- The window manager ---------------------------------------------------------------
lumivex_start_window_manager "$ours" "$work/ours" || fail "the window manager does not start"
lumivex_has_taskbar "$ours" || fail "the window manager shows no taskbar to bring a window back"
pass "the window manager runs with its taskbar"

# --- Ports ----------------------------------------------------------------------------
# Three free ports in a row, away from the usual ones and below the ports the system
# hands out for outgoing connections.
base=""
for _ in $(seq 100); do
    candidate=$((20000 + RANDOM % 10000))
    [[ "$(lumivex_free_port "$candidate" $((candidate + 2)))" == "$candidate" &&
        "$(lumivex_free_port $((candidate + 1)) $((candidate + 2)))" == $((candidate + 1)) &&
        "$(lumivex_free_port $((candidate + 2)) $((candidate + 2)))" == $((candidate + 2)) ]] && base=$candidate && break
done
[[ -n "$base" ]] || fail "no three free ports in a row found"

occupy "127.0.0.1:$base"
on_loopback=$occupier
occupy "0.0.0.0:$((base + 1))"
on_every_address=$occupier
[[ "$(lumivex_free_port "$base" $((base + 10)))" == $((base + 2)) ]] ||
    fail "lumivex_free_port $base gave $(lumivex_free_port "$base" $((base + 10))) with $base and $((base + 1)) taken"
pass "ports taken on 127.0.0.1 or on every address are skipped"

lumivex_pid_listens_on "$on_loopback" "$base" || fail "a listener on 127.0.0.1:$base is not seen"
if lumivex_pid_listens_on "$on_every_address" $((base + 1)); then
    fail "a listener on 0.0.0.0 is taken for one on 127.0.0.1"
fi
if lumivex_pid_listens_on $$ "$base"; then
    fail "another process's listener is taken for this one's"
fi
pass "the listening check names the process and the address"

lumivex_start_vnc "$ours" "$work/ours" "$base" || fail "the VNC server does not start"
[[ "$LUMIVEX_VNC_PORT" == $((base + 2)) ]] || fail "the VNC server was put on port $LUMIVEX_VNC_PORT"
exec {vnc}<>"/dev/tcp/127.0.0.1/$LUMIVEX_VNC_PORT" || fail "nothing answers on 127.0.0.1:$LUMIVEX_VNC_PORT"
read -r -t 5 greeting <&"$vnc" || true
exec {vnc}<&-
[[ "$greeting" == RFB\ * ]] || fail "127.0.0.1:$LUMIVEX_VNC_PORT does not answer as a VNC server: '$greeting'"
pass "the VNC server listens on 127.0.0.1:$LUMIVEX_VNC_PORT, as announced"

if lumivex_start_vnc ":$((base % 1000 + 5000))" "$work/ours" "$base" 2>"$work/vnc.err"; then
    fail "a VNC server without its display is reported as started"
fi
[[ -z "${LUMIVEX_VNC_PORT:-}" ]] || fail "a failed start still names port $LUMIVEX_VNC_PORT"
grep -q "see $work/ours/vnc.log" "$work/vnc.err" || fail "no reason given: $(cat "$work/vnc.err")"
pass "a VNC server that cannot start says so"
