#!/usr/bin/env bash
# Runs a command on a virtual display of its own with the window manager ./run starts
# there (tools/desktop-session.sh), as an X11 client; stops both afterwards.
#   tests/desktop/on-virtual-desktop.sh COMMAND [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/../../tools/desktop-session.sh"
desktop="$(mktemp -d)"
trap 'lumivex_stop_desktop; rm -rf "$desktop"' EXIT
lumivex_start_xvfb "$desktop" 1280x1024x24 || exit 1
lumivex_start_window_manager "$LUMIVEX_DISPLAY" "$desktop" || exit 1
status=0
DISPLAY="$LUMIVEX_DISPLAY" QT_QPA_PLATFORM=xcb "$@" || status=$?
exit $status
