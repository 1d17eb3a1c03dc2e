#!/usr/bin/env bash
# Runs a command on an X server of its own. GUI tests that run at once on one display meet
# each other's windows: a window taking the keyboard focus closes another process's popup
# menu, and a real pointer moved by one test lands in another's window.
# The server picks a free display number itself (-displayfd), so parallel starts never race.
set -euo pipefail
geometry=${TESSARO_TEST_SCREEN:-1920x1080x24}
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
cleanup() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"; }
trap cleanup EXIT
for _ in $(seq 200); do
    [[ -s $number_file ]] && break
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
number=$(tr -d '\n' <"$number_file")
[[ -n $number ]] || { echo "Xvfb gave no display number" >&2; exit 1; }
DISPLAY=":$number" "$@"
