#!/usr/bin/env bash
# Ctrl+C in the terminal of ./run on a machine without a display: the app is stopped
# first and waited for, then the window manager, the VNC server and the display, so the
# app never sees its display go (Qt would say "The X11 connection broke"), and nothing is
# left running. A driver script does around the app what ./run does, with the functions
# ./run uses (tools/desktop-session.sh); the test is its terminal.
#   tests/tools/tst_runstop.sh LUMIVEX_BINARY
set -euo pipefail
app="$1"
tools="$(cd "$(dirname "$0")/../../tools" && pwd)"

work="$(mktemp -d)"
driver_pid=""
cleanup() {
    if [[ -n "$driver_pid" ]]; then kill -KILL -- "-$driver_pid" 2>/dev/null || true; fi
    for name in app wm vnc xvfb; do
        if [[ -s "$work/$name.pid" ]]; then kill -KILL "$(cat "$work/$name.pid")" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/app.err "$work"/desktop/*.log; do
        [[ -s "$log" ]] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}
pass() { echo "PASS: $*"; }

# The app's configuration: a service that is not there (the window shows all the same).
printf '%064d' 0 >"$work/signing-key"
"$tools/dev-config.sh" "$work/lumivex.conf" 9 "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=" "$work/signing-key"
mkdir -p "$work/desktop" "$work/data" "$work/config"

cat >"$work/driver.sh" <<DRIVER
#!/usr/bin/env bash
set -euo pipefail
echo \$\$ >"$work/driver.pid"
source "$tools/desktop-session.sh"
cleanup() {
    local status=\$?
    lumivex_stop_app
    lumivex_stop_desktop
    echo "\$status" >"$work/driver.status"
}
trap cleanup EXIT
trap 'exit 130' INT
lumivex_start_xvfb "$work/desktop" || exit 1
echo "\$LUMIVEX_XVFB_PID" >"$work/xvfb.pid"
lumivex_start_window_manager "\$LUMIVEX_DISPLAY" "$work/desktop" || exit 1
echo "\$LUMIVEX_WM_PID" >"$work/wm.pid"
lumivex_start_vnc "\$LUMIVEX_DISPLAY" "$work/desktop" 5900 || exit 1
echo "\$LUMIVEX_VNC_PID" >"$work/vnc.pid"
echo "\$LUMIVEX_DISPLAY" >"$work/display"
lumivex_start_app env DISPLAY="\$LUMIVEX_DISPLAY" QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$work/data" \\
    XDG_CONFIG_HOME="$work/config" "$app" --config "$work/lumivex.conf" >"$work/app.out" 2>"$work/app.err"
echo "\$LUMIVEX_APP_PID" >"$work/app.pid"
status=0
wait "\$LUMIVEX_APP_PID" || status=\$?
exit \$status
DRIVER

# The driver in a process group of its own, as a terminal runs a command in the foreground.
# (Started from the foreground, so that it hears SIGINT: a shell's background job would
# ignore it for good.)
setsid --fork bash "$work/driver.sh" </dev/null
for _ in $(seq 100); do
    [[ -s "$work/driver.pid" ]] && break
    sleep 0.1
done
[[ -s "$work/driver.pid" ]] || fail "the driver did not start"
driver_pid="$(cat "$work/driver.pid")"

# Up to 60 seconds for the app's window on the virtual display.
window=""
for _ in $(seq 600); do
    if [[ -s "$work/app.pid" && -s "$work/display" ]]; then
        window="$(DISPLAY="$(cat "$work/display")" xdotool search --pid "$(cat "$work/app.pid")" 2>/dev/null | head -n 1 || true)"
        [[ -n "$window" ]] && break
    fi
    kill -0 "$driver_pid" 2>/dev/null || fail "the driver ended before the app showed its window"
    sleep 0.1
done
[[ -n "$window" ]] || fail "the app showed no window on the virtual display"
pass "the app runs on the virtual display $(cat "$work/display") with the window manager and the VNC server"

# Ctrl+C: the terminal sends SIGINT to every process of its foreground process group.
kill -INT -- "-$driver_pid"
for _ in $(seq 300); do
    kill -0 "$driver_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$driver_pid" 2>/dev/null && fail "the driver still runs 30 seconds after Ctrl+C"
status="$(cat "$work/driver.status" 2>/dev/null || true)"
[[ "$status" == 130 ]] || fail "the driver ended with status '$status' after Ctrl+C, not 130"

if grep -qi "X11 connection broke\|X server" "$work/app.err"; then
    fail "the app lost its display before it was stopped"
fi
pass "the app was stopped before its display: no broken X11 connection"

for name in app wm vnc xvfb; do
    pid="$(cat "$work/$name.pid")"
    kill -0 "$pid" 2>/dev/null && fail "$name ($pid) still runs after Ctrl+C"
done
pass "the app, the window manager, the VNC server and the display are all gone"
