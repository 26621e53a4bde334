#!/usr/bin/env bash
# Runs a command with an unlocked gnome-keyring Secret Service on the current session bus
# (start it inside dbus-run-session), then stops the keyring again.
#
# Without LUMIVEX_KEYRING_DIR the keyring is made for this one command and removed after
# it (the tests: every run starts from an empty keychain).
# With LUMIVEX_KEYRING_DIR=FOLDER the keyring is kept in FOLDER and found there again by
# the next run, like a phone's keychain: it is locked with a random secret made on the
# first run and kept beside it in FOLDER/secret, both readable by their owner only.
set -euo pipefail

runtime_dir="$(mktemp -d)"
cleanup() { rm -rf "$runtime_dir"; }
trap cleanup EXIT

if [[ -n "${LUMIVEX_KEYRING_DIR:-}" ]]; then
    keyring_dir="$LUMIVEX_KEYRING_DIR"
    mkdir -p "$keyring_dir"
    chmod 700 "$keyring_dir"
    secret_file="$keyring_dir/secret"
    if [[ ! -s "$secret_file" ]]; then
        if [[ -e "$keyring_dir/data/keyrings/login.keyring" ]]; then
            echo "$0: the keyring in $keyring_dir has lost its secret ($secret_file);" \
                "remove the folder to start a new, empty keyring" >&2
            exit 1
        fi
        (umask 077 && head -c 32 /dev/urandom | base64 | tr -d '\n' >"$secret_file")
    fi
    chmod 600 "$secret_file"
    keyring_data="$keyring_dir/data"
else
    secret_file=""
    keyring_data="$runtime_dir/data"
fi

caller_data_home="${XDG_DATA_HOME-}"
caller_had_data_home="${XDG_DATA_HOME+set}"
export XDG_DATA_HOME="$keyring_data" XDG_RUNTIME_DIR="$runtime_dir/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
# A keyring of an outer session must not be taken for this one.
unset GNOME_KEYRING_CONTROL
if [[ -n "$secret_file" ]]; then
    eval "$(gnome-keyring-daemon --unlock --components=secrets <"$secret_file" 2>/dev/null)"
else
    eval "$(printf 'lumivex-test' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
fi
if [[ -n "$caller_had_data_home" ]]; then
    export XDG_DATA_HOME="$caller_data_home"
else
    unset XDG_DATA_HOME
fi

# The daemon answers "unlocked" whether or not the secret opened the keyring: ask the
# keyring itself, so that a command never runs against a locked keychain. It is asked
# only once the daemon owns its bus name: asking earlier would have D-Bus start a second,
# unrelated daemon.
secrets_on_bus() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
locked=""
for _ in $(seq 100); do
    if secrets_on_bus; then
        locked="$(dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets \
            /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
            string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null || true)"
        break
    fi
    sleep 0.1
done
if [[ "$locked" == *"boolean true"* ]]; then
    echo "$0: the keyring in $keyring_data does not open with its secret${secret_file:+ ($secret_file)};" \
        "remove ${LUMIVEX_KEYRING_DIR:-it} to start a new, empty keyring" >&2
    exit 1
elif [[ "$locked" != *"boolean false"* ]]; then
    echo "$0: the keyring (gnome-keyring-daemon) did not answer on the session bus" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit $status
