#!/usr/bin/env bash
# app_with_planted_instance_folder.sh <app>: another local user made Tessaro's single-instance
# folder in /tmp first (run by tests/support/with-planted-folder.sh, on a display of its own).
# Tessaro starts all the same, and a second start from another environment hands over to it
# and ends.
set -euo pipefail
app=$1
home=$(getent passwd "$(id -u)" | cut -d: -f6)
socket=$home/.cache/orbelane/tessaro.socket

fail() {
    echo "FAIL: $*"
    exit 1
}

log=$(mktemp)
# ALSA reads a configuration of the test's own, which defines no device.
ALSA_CONFIG_PATH=$(mktemp)
export ALSA_CONFIG_PATH
"$app" >"$log" 2>&1 &
first=$!
trap 'kill $first 2>/dev/null || true; rm -f "$log" "$ALSA_CONFIG_PATH"' EXIT
# Starting a sanitized build under a loaded machine is slow.
for _ in $(seq 240); do
    [[ -S $socket ]] && break
    kill -0 $first 2>/dev/null || { cat "$log"; fail "Tessaro did not start"; }
    sleep 0.5
done
[[ -S $socket ]] || fail "no socket at $socket"
XDG_RUNTIME_DIR=/tmp TMPDIR=/var/tmp HOME=/nonexistent timeout 120 "$app" \
    || fail "the second start did not hand over to the first"
kill -0 $first 2>/dev/null || fail "the first start ended"
echo "Tessaro runs beside the planted folder"
