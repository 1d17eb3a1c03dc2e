#!/usr/bin/env bash
# test.sh ends what its test phases leave running and names it: after phases that pass, after
# one that fails, and when test.sh is stopped (SIGTERM to it, or Ctrl+C to its process group)
# in the middle of a phase. It runs from a scratch copy of the repository with a setup and a
# build that do nothing, an xvfb-run that only runs its command, and a ctest that leaves a
# spinning process behind in a session of its own, as a test's child that hangs before its
# exec does once its parent is gone. The ctest ends with the status in $scratch/status, or
# waits for a signal when that file says "wait".
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
repo=$scratch/repo
# The ids of the processes left behind, and of the stand-in ctests.
left=$scratch/left
phases=$scratch/phases
# Whatever this test finds still running, it ends itself.
end_left() {
    local pid
    for pid in $(cat "$left" "$phases" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    rm -f "$left" "$phases"
}
trap 'end_left; rm -rf "$scratch"' EXIT

mkdir -p "$repo/scripts" "$scratch/bin"
cp "$root/test.sh" "$repo/"
cp "$root/scripts/with-leftovers-ended.py" "$repo/scripts/"
printf '#!/usr/bin/env bash\n' > "$repo/scripts/setup.sh"
printf '#!/usr/bin/env bash\n' > "$repo/scripts/build.sh"
cat > "$scratch/bin/ctest" <<STUB
#!/usr/bin/env bash
echo \$\$ >> "$phases"
before=\$(cat "$left" 2>/dev/null | wc -l)
setsid bash -c 'echo \$\$ >> "$left"; while :; do :; done' &
until [ "\$(cat "$left" 2>/dev/null | wc -l)" -gt "\$before" ]; do sleep 0.01; done
status=\$(cat "$scratch/status")
if [ "\$status" = wait ]; then
    echo waiting > "$scratch/waiting"
    while :; do sleep 0.1; done
fi
exit "\$status"
STUB
cat > "$scratch/bin/xvfb-run" <<'STUB'
#!/usr/bin/env bash
while [[ $1 == -* ]]; do
    [[ $1 == -s ]] && shift
    shift
done
exec "$@"
STUB
chmod +x "$scratch"/bin/* "$repo"/scripts/*.sh

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

first_running() {
    local pid
    for pid in $(cat "$@" 2>/dev/null); do
        if kill -0 "$pid" 2>/dev/null; then
            echo "$pid"
            return
        fi
    done
}

# Fails unless every process that a stand-in ctest left, and every stand-in ctest, is gone
# within a few seconds.
expect_all_ended() {
    local name=$1 pid
    for _ in $(seq 100); do
        pid=$(first_running "$left" "$phases")
        [ -z "$pid" ] && break
        sleep 0.05
    done
    [ -z "$pid" ] || fail "$name: left $pid running: $(ps -o pid=,args= -p "$pid")"
}

expect_named() {
    local name=$1 output=$2 pid
    [ -s "$left" ] || { fail "$name: no phase left a process"; return; }
    for pid in $(cat "$left"); do
        grep -qE "^  $pid bash -c " <<<"$output" || fail "$name: does not name $pid: $output"
    done
}

start_test_sh() {
    rm -f "$left" "$phases" "$scratch/waiting"
    echo "$1" > "$scratch/status"
    # In a session of its own, to be signalled as a terminal signals its foreground.
    (cd "$repo" && exec env --default-signal=INT PATH="$scratch/bin:$PATH" setsid ./test.sh \
        > "$scratch/output" 2>&1) &
    test_sh=$!
}

# Runs test.sh to its end with the stand-in ctests ending with $1; sets status and output.
run_test_sh() {
    start_test_sh "$1"
    wait "$test_sh"; status=$?
    output=$(cat "$scratch/output")
}

run_test_sh 0
[ "$status" -eq 0 ] || fail "passing phases: test.sh ends with $status: $output"
[ "$(wc -l < "$left")" -eq 4 ] || fail "passing phases: not four phases ran: $output"
expect_all_ended "passing phases"
expect_named "passing phases" "$output"
grep -q "ended 1 process(es) that ctest --test-dir $repo/build/tsan" <<<"$output" \
    || fail "passing phases: does not say what it ended: $output"
end_left

run_test_sh 3
[ "$status" -ne 0 ] || fail "a failing phase: test.sh ends with 0"
[ "$(wc -l < "$left")" -eq 1 ] || fail "a failing phase: test.sh went on: $output"
expect_all_ended "a failing phase"
expect_named "a failing phase" "$output"
end_left

for stop in "TERM to test.sh" "INT to its process group"; do
    start_test_sh wait
    for _ in $(seq 200); do
        [ -s "$scratch/waiting" ] && break
        sleep 0.05
    done
    if [ "$stop" = "TERM to test.sh" ]; then
        kill -TERM "$test_sh"
    else
        kill -INT -- "-$test_sh"
    fi
    wait "$test_sh"; status=$?
    [ "$status" -ne 0 ] || fail "$stop: test.sh ends with 0"
    expect_all_ended "$stop"
    # test.sh may end first; what ran its phase names what it ended as it ends.
    for _ in $(seq 100); do
        pgrep -f "$repo/scripts/with-leftovers-ended.py" >/dev/null || break
        sleep 0.05
    done
    expect_named "$stop" "$(cat "$scratch/output")"
    end_left
done
exit $((failures > 0))
