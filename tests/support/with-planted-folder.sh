#!/usr/bin/env bash
# with-planted-folder.sh <command...>: runs the command where another local user made this
# user's "orbelane-<uid>" in /tmp first, in a session without XDG_RUNTIME_DIR and TMPDIR (root,
# su, an ssh login without a session manager): Tessaro's single-instance and temporary folders
# then both lie in ~/.cache/orbelane. In a mount namespace of its own, a folder of another owner
# covers /tmp/orbelane-<uid> and an empty private folder covers ~/.cache/orbelane, so that the
# run meets no other and leaves nothing there; the rest of /tmp, where the clone may live, stays
# as it is. Fails also when the planted folder was changed.
set -euo pipefail
uid=$(id -u)
home=$(getent passwd "$uid" | cut -d: -f6)
planted=/tmp/orbelane-$uid
own=$home/.cache/orbelane

if [[ ${1:-} != --in-namespace ]]; then
    if [[ $uid != 0 ]]; then
        echo "needs root for a mount namespace of its own"
        exit 77
    fi
    exec unshare --mount "$0" --in-namespace "$@"
fi
shift
mount --make-rprivate /
# The places to cover, made as Tessaro makes them when they are missing.
[[ -d $planted ]] || mkdir -m 0700 "$planted"
mkdir -p "$home/.cache"
[[ -d $own ]] || mkdir -m 0700 "$own"
mount -t tmpfs -o "mode=0700,uid=$(id -u nobody),size=1m" planted "$planted"
mount -t tmpfs -o mode=0700 own "$own"

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
unset XDG_RUNTIME_DIR TMPDIR ORBELANE_INSTANCE_FOLDER
export XDG_CONFIG_HOME=$config
status=0
"$@" || status=$?
if [[ $(stat -c %U:%a "$planted") != nobody:700 || -n $(ls -A "$planted") ]]; then
    echo "FAIL: the planted $planted was changed"
    exit 1
fi
exit "$status"
