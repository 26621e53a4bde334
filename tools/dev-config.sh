#!/usr/bin/env bash
# Writes the development configuration FILE in folder DEV for ./run.
# Usage: tools/dev-config.sh DEV FILE
set -euo pipefail
dev="$1"
config="$2"
key_file="$dev/signing.key"
if [[ ! -s "$key_file" ]]; then
    # A development signing key of this machine's own, shared with the stand-in service.
    (umask 077; od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$key_file")
fi
signing_key="$(cat "$key_file")"
port="${LUMIVEX_DEV_PORT:-8443}"
pin="${LUMIVEX_DEV_PIN:-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=}"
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
CONF
