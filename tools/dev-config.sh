#!/usr/bin/env bash
# Writes the development configuration FILE for ./run: the app talks to the local
# stand-in service on 127.0.0.1:PORT, pins its key (PIN, as printed on its ready line)
# for the generation service and the remote configuration, and signs its requests with
# the key in SIGNING_KEY_FILE, which the stand-in reads too.
# Usage: tools/dev-config.sh FILE PORT PIN SIGNING_KEY_FILE
set -euo pipefail
if [[ $# -ne 4 ]]; then
    echo "usage: $0 FILE PORT PIN SIGNING_KEY_FILE" >&2
    exit 2
fi
config="$1"
port="$2"
pin="$3"
signing_key="$(tr -d ' \n' < "$4")"
if [[ ! "$port" =~ ^[0-9]+$ || ! "$signing_key" =~ ^[0-9a-f]{64}$ ]]; then
    echo "$0: the port must be a number and the signing key 64 lowercase hex characters" >&2
    exit 2
fi
umask 077
cat > "$config" <<CONF
# Development configuration written by ./run: the stand-in service on loopback.
service_base_url = https://127.0.0.1:$port/api/lumivex/v1
pinned_key_hash = $pin
signing_key = $signing_key
attribution_app_token = devtoken0001
app_store_id = 1000000001
rating_store_id = 1000000002
store_web_host = apps.example.com
store_app_host = itunes.example.com
documents_host = docs.example.com
support_email = support@example.com
remote_config_url = https://127.0.0.1:$port/remote-config
store_lookup_url = https://127.0.0.1:$port/lookup
remote_config_pinned_key_hash = $pin
CONF
