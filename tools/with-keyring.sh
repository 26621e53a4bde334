#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring Secret Service on the current session bus
# (start it inside dbus-run-session), then stops the keyring again.
set -euo pipefail
keyring_home="$(mktemp -d)"
export XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'lumivex-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
unset XDG_DATA_HOME
status=0
"$@" || status=$?
rm -rf "$keyring_home"
exit $status
