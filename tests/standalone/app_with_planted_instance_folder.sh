#!/usr/bin/env bash
# app_with_planted_instance_folder.sh <app>: another local user made Tessaro's single-instance
# folder in /tmp first. Tessaro starts all the same, and a second start from another
# environment hands over to it and ends. Runs in a mount namespace of its own, with its own /tmp
# and ~/.cache, so that it meets no other run and leaves nothing behind.
set -euo pipefail
app=$1
stage=${2:-start}
uid=$(id -u)
home=$(getent passwd "$uid" | cut -d: -f6)
socket=$home/.cache/orbelane/tessaro.socket
planted=/tmp/orbelane-$uid

fail() {
    echo "FAIL: $*"
    exit 1
}

case $stage in
start)
    if [[ $uid != 0 ]]; then
        echo "needs root for a mount namespace of its own"
        exit 77
    fi
    exec unshare --mount "$0" "$app" namespace
    ;;
namespace)
    mount --make-rprivate /
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    mkdir -p "$home/.cache"
    mount -t tmpfs -o mode=0700 tmpfs "$home/.cache"
    mkdir -m 0700 "$planted"
    chown nobody "$planted"
    mkdir -m 0700 /tmp/config
    exec "$(dirname "$0")/../../scripts/with-own-display.sh" "$0" "$app" display
    ;;
display)
    unset ORBELANE_INSTANCE_FOLDER
    export XDG_CONFIG_HOME=/tmp/config
    "$app" >/tmp/first.log 2>&1 &
    first=$!
    trap 'kill $first 2>/dev/null || true' EXIT
    # Starting a sanitized build under a loaded machine is slow.
    for _ in $(seq 240); do
        [[ -S $socket ]] && break
        kill -0 $first 2>/dev/null || { cat /tmp/first.log; fail "Tessaro did not start"; }
        sleep 0.5
    done
    [[ -S $socket ]] || fail "no socket at $socket"
    XDG_RUNTIME_DIR=/tmp TMPDIR=/var/tmp HOME=/nonexistent timeout 120 "$app" \
        || fail "the second start did not hand over to the first"
    kill -0 $first 2>/dev/null || fail "the first start ended"
    [[ $(stat -c %U:%a "$planted") == nobody:700 ]] || fail "the planted folder was changed"
    echo "Tessaro runs beside the planted $planted"
    ;;
esac
