# A virtual desktop for a machine without a display: an Xvfb display, a window manager
# with a taskbar (so a window can be minimised and brought back), and a VNC server that
# only this machine can reach. Sourced by ./run and by the tests (bash).
#
# Each lumivex_start_* function starts one process in the background and waits until it
# is ready, then sets variables saying what it started and adds the process to
# lumivex_desktop_pids (an X server to lumivex_display_pids). On failure it prints why to
# stderr, stops what it started and returns non-zero. lumivex_stop_desktop stops
# everything started so far.
#
# Each process runs in a session of its own: a Ctrl+C in the terminal reaches the script
# and what runs in its foreground, never the display under a running app. The script then
# stops things in order: the app first (lumivex_start_app, lumivex_stop_app), waiting for
# it, then the desktop: the window manager, the VNC server, the display last.

lumivex_desktop_tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lumivex_desktop_pids=()
lumivex_display_pids=()

# Asks process PID to end and waits for it: up to 10 seconds, then it is killed. With
# "group", its whole process group is asked and, if need be, killed.
#   lumivex_stop_process PID [group]
lumivex_stop_process() {
    local pid="$1" target="$1" _
    [[ "${2:-}" == group ]] && target="-$1"
    kill -TERM -- "$target" 2>/dev/null || true
    for _ in $(seq 100); do
        kill -0 -- "$target" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 -- "$target" 2>/dev/null; then
        kill -KILL -- "$target" 2>/dev/null || true
    fi
    # Collects its exit status when it is this shell's child.
    wait "$pid" 2>/dev/null || true
}

# Stops every desktop process started so far, each waited for: the clients of the display
# in the order they were started (window manager, VNC server), then the display.
lumivex_stop_desktop() {
    local pid display
    for pid in "${lumivex_desktop_pids[@]}"; do
        for display in "${lumivex_display_pids[@]}"; do
            [[ "$pid" == "$display" ]] && continue 2
        done
        lumivex_stop_process "$pid"
    done
    for pid in "${lumivex_display_pids[@]}"; do lumivex_stop_process "$pid"; done
    lumivex_desktop_pids=()
    lumivex_display_pids=()
}

# Starts COMMAND (the app) in the background in a session of its own and sets
# LUMIVEX_APP_PID; wait for it with `wait "$LUMIVEX_APP_PID"`.
#   lumivex_start_app COMMAND [ARGUMENTS...]
lumivex_start_app() {
    # A background job of a script is never a process group's leader, so setsid makes the
    # new session in this very process: the app's process group is its own PID.
    setsid "$@" &
    LUMIVEX_APP_PID=$!
}

# Stops the app started by lumivex_start_app, with everything it started in its session,
# and waits for it. Does nothing when there is none.
lumivex_stop_app() {
    [[ -n "${LUMIVEX_APP_PID:-}" ]] || return 0
    lumivex_stop_process "$LUMIVEX_APP_PID" group
    unset LUMIVEX_APP_PID
}

# Waits up to 10 seconds for CHECK (a command and its arguments) to succeed while process
# PID runs. Otherwise stops PID and says why, naming WHAT and its LOG.
#   lumivex_wait_ready PID WHAT LOG CHECK...
lumivex_wait_ready() {
    local pid="$1" what="$2" log="$3"
    shift 3
    local _
    for _ in $(seq 100); do
        "$@" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "$what did not start; see $log" >&2
            return 1
        fi
        sleep 0.1
    done
    lumivex_stop_process "$pid"
    echo "$what did not get ready within 10 seconds; see $log" >&2
    return 1
}

# Starts Xvfb on a display number of its own choosing (-displayfd): the X server takes the
# first number whose lock and socket it can claim, so a display already in use is never
# shared. Sets LUMIVEX_XVFB_PID and LUMIVEX_DISPLAY (":N").
#   lumivex_start_xvfb LOG_DIR [SCREEN_GEOMETRY]
lumivex_start_xvfb() {
    local log_dir="$1" geometry="${2:-1280x1280x24}"
    local number_file="$log_dir/xvfb.display" log="$log_dir/xvfb.log"
    unset LUMIVEX_XVFB_PID LUMIVEX_DISPLAY
    : >"$number_file"
    setsid Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$number_file" >"$log" 2>&1 &
    local pid=$!
    # The number arrives as one line once the server accepts connections.
    lumivex_wait_ready "$pid" "The virtual display (Xvfb)" "$log" grep -qx '[0-9][0-9]*' "$number_file" ||
        return 1
    LUMIVEX_XVFB_PID=$pid
    LUMIVEX_DISPLAY=":$(cat "$number_file")"
    lumivex_desktop_pids+=("$pid")
    lumivex_display_pids+=("$pid")
}

# True once IceWM's taskbar is on DISPLAY.
lumivex_has_taskbar() {
    DISPLAY="$1" xdotool search --limit 1 --name '^TaskBar$' >/dev/null 2>&1
}

# Starts the window manager (IceWM) on DISPLAY with the settings in tools/icewm (copied to
# LOG_DIR/icewm, where it may write): title bars with a minimise button, and a taskbar
# whose button brings the window back. Returns once the taskbar exists, so a window that
# opens afterwards already sees the screen's area without the taskbar.
# Sets LUMIVEX_WM_PID.
#   lumivex_start_window_manager DISPLAY LOG_DIR
lumivex_start_window_manager() {
    local display="$1" log_dir="$2"
    local config="$log_dir/icewm" log="$log_dir/icewm.log"
    unset LUMIVEX_WM_PID
    mkdir -p "$config"
    cp "$lumivex_desktop_tools/icewm/"* "$config/"
    DISPLAY="$display" ICEWM_PRIVCFG="$config" setsid icewm >"$log" 2>&1 &
    local pid=$!
    lumivex_wait_ready "$pid" "The window manager (icewm)" "$log" lumivex_has_taskbar "$display" || return 1
    LUMIVEX_WM_PID=$pid
    lumivex_desktop_pids+=("$pid")
}

# The TCP ports something listens on, IPv4 and IPv6, one a line (this network namespace).
lumivex_listening_ports() {
    local file local_address state
    for file in /proc/net/tcp /proc/net/tcp6; do
        [[ -r "$file" ]] || continue
        while read -r _ local_address _ state _; do
            if [[ "$state" == 0A ]]; then
                echo $((16#${local_address##*:}))
            fi
        done < <(tail -n +2 "$file")
    done
    return 0
}

# The first port from FIRST to LAST on which nothing listens, on any address: a port that
# is free on 127.0.0.1 but taken on ::1 would send a viewer of "localhost:PORT" to the
# other server.
#   lumivex_free_port FIRST LAST
lumivex_free_port() {
    local first="$1" last="$2" port
    local taken
    taken=" $(lumivex_listening_ports | sort -un | tr '\n' ' ') "
    for ((port = first; port <= last; port++)); do
        if [[ "$taken" != *" $port "* ]]; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# True when process PID itself listens on 127.0.0.1:PORT (not merely something on that
# port, nor the process on another address).
#   lumivex_pid_listens_on PID PORT
lumivex_pid_listens_on() {
    local pid="$1" port="$2"
    local inodes=" " fd link
    for fd in /proc/"$pid"/fd/*; do
        link="$(readlink "$fd" 2>/dev/null)" || continue
        if [[ "$link" =~ ^socket:\[([0-9]+)\]$ ]]; then
            inodes+="${BASH_REMATCH[1]} "
        fi
    done
    local hex local_address state inode
    hex="$(printf '%04X' "$port")"
    while read -r _ local_address _ state _ _ _ _ _ inode _; do
        [[ "$state" == 0A ]] || continue
        # 127.0.0.1 as the kernel prints it: the address in host byte order.
        [[ "$local_address" == "0100007F:$hex" || "$local_address" == "7F000001:$hex" ]] || continue
        [[ "$inodes" == *" $inode "* ]] && return 0
    done < <(tail -n +2 /proc/net/tcp)
    return 1
}

# Serves DISPLAY over VNC on 127.0.0.1 only, on the first free port from FIRST_PORT on, and
# checks that the server really listens there before saying so. (Left to itself, x11vnc
# announces its port even when it could bind only ::1 because 127.0.0.1 was taken.)
# Sets LUMIVEX_VNC_PID and LUMIVEX_VNC_PORT.
#   lumivex_start_vnc DISPLAY LOG_DIR [FIRST_PORT]
lumivex_start_vnc() {
    local display="$1" log_dir="$2" first="${3:-5900}"
    local out="$log_dir/vnc.out" log="$log_dir/vnc.log"
    unset LUMIVEX_VNC_PID LUMIVEX_VNC_PORT
    local port="$first" attempt pid announced _
    for attempt in 1 2 3; do
        # Between the look and x11vnc's bind another program may take the port: then the
        # next free one is tried.
        port="$(lumivex_free_port "$port" $((first + 99)))" || break
        : >"$out"
        setsid x11vnc -display "$display" -localhost -noipv6 -rfbport "$port" -forever -shared -nopw -quiet \
            >"$out" 2>"$log" &
        pid=$!
        announced=""
        for _ in $(seq 100); do
            announced="$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$out")"
            [[ -n "$announced" ]] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [[ -z "$announced" ]]; then
            lumivex_stop_process "$pid"
            port=$((port + 1))
            continue
        fi
        if [[ "$announced" != "$port" ]] || ! lumivex_pid_listens_on "$pid" "$port"; then
            lumivex_stop_process "$pid"
            echo "The VNC server announced port $announced but does not listen on 127.0.0.1:$port; see $log" >&2
            return 1
        fi
        LUMIVEX_VNC_PID=$pid
        LUMIVEX_VNC_PORT=$port
        lumivex_desktop_pids+=("$pid")
        return 0
    done
    echo "The VNC server could not be started on 127.0.0.1 (free ports from $first tried); see $log" >&2
    return 1
}
