#!/usr/bin/env bash
# run.sh installs Tessaro and starts it only where there is a display; without one (an ssh
# login) it says where Tessaro went and how to start it, and ends well. The script runs from a
# scratch copy of the repository with a setup that does nothing and a build that leaves a
# stand-in program, which records that it was started.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

repo=$scratch/repo
mkdir -p "$repo/scripts" "$repo/resources"
cp "$root/run.sh" "$repo/"
cp "$root/scripts/install-desktop.sh" "$repo/scripts/"
cp -r "$root/resources/desktop" "$repo/resources/"
started=$scratch/started
printf '#!/usr/bin/env bash\n' > "$repo/scripts/setup.sh"
cat > "$repo/scripts/build.sh" <<STUB
#!/usr/bin/env bash
mkdir -p "$repo/build/release/standalone"
printf '#!/usr/bin/env bash\\necho "\$@" >> "$started"\\n' > "$repo/build/release/standalone/Tessaro"
chmod +x "$repo/build/release/standalone/Tessaro"
STUB
chmod +x "$repo/scripts/setup.sh" "$repo/scripts/build.sh"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run() {
    local home=$1; shift
    mkdir -p "$home"
    (cd "$repo" && env -u DISPLAY -u XDG_DATA_HOME HOME="$home" "$@" ./run.sh song.tsr 2>&1)
}

rm -f "$started"
output=$(run "$scratch/headless")
status=$?
[ "$status" -eq 0 ] || fail "without a display run.sh ends with $status: $output"
[ -x "$scratch/headless/.local/bin/tessaro" ] || fail "without a display Tessaro is not installed"
grep -q "installed as $scratch/headless/.local/bin/tessaro" <<<"$output" \
    || fail "without a display run.sh does not say where Tessaro is: $output"
grep -q "no graphical display" <<<"$output" || fail "without a display run.sh does not say why: $output"
[ ! -e "$started" ] || fail "without a display run.sh started Tessaro"

rm -f "$started"
run "$scratch/empty" DISPLAY= >/dev/null
[ ! -e "$started" ] || fail "with an empty DISPLAY run.sh started Tessaro"

rm -f "$started"
output=$(run "$scratch/desktop" DISPLAY=:5)
status=$?
[ "$status" -eq 0 ] || fail "with a display run.sh ends with $status: $output"
[ "$(cat "$started" 2>/dev/null)" = song.tsr ] || fail "with a display run.sh did not start Tessaro with its arguments"
exit $((failures > 0))
