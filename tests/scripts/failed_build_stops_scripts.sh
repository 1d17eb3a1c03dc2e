#!/usr/bin/env bash
# A failed compile must stop build.sh, test.sh and run.sh, with the compiler's error in their
# output. The scripts run from a scratch copy of the repository's scripts with stand-ins first
# on PATH: a cmake whose every --build fails as a compiler would, and a ctest, an xvfb-run and
# a setup that only record that they were reached.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/repo/scripts" "$scratch/bin" "$scratch/home"
cp "$root/test.sh" "$root/run.sh" "$scratch/repo/"
cp "$root/scripts/build.sh" "$scratch/repo/scripts/"
reached=$scratch/reached
cat > "$scratch/repo/scripts/setup.sh" <<'STUB'
#!/usr/bin/env bash
STUB
cat > "$scratch/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "${1:-}" = --build ]; then
    echo "[1/2] Building CXX object Broken.cpp.o"
    echo "Broken.cpp:1:1: error: stand-in compile failure" >&2
    echo "ninja: build stopped: subcommand failed."
    exit 1
fi
STUB
for tool in ctest xvfb-run; do
    printf '#!/usr/bin/env bash\necho %s >> "%s"\n' "$tool" "$reached" > "$scratch/bin/$tool"
done
chmod +x "$scratch"/bin/* "$scratch/repo/scripts/setup.sh"

failures=0
expect_stop() {
    local name=$1; shift
    rm -f "$reached"
    output=$(cd "$scratch/repo" && PATH="$scratch/bin:$PATH" HOME="$scratch/home" "$@" 2>&1)
    status=$?
    if [ "$status" -eq 0 ]; then
        echo "FAIL $name exits 0 after a failed build"; failures=$((failures + 1))
    fi
    if ! grep -q "error: stand-in compile failure" <<<"$output"; then
        echo "FAIL $name hides the compiler's error:"; echo "$output"; failures=$((failures + 1))
    fi
    if [ -s "$reached" ]; then
        echo "FAIL $name went on to: $(tr '\n' ' ' < "$reached")"; failures=$((failures + 1))
    fi
}

expect_stop "build.sh release" scripts/build.sh release
expect_stop "build.sh debug" scripts/build.sh debug
expect_stop "test.sh" ./test.sh
expect_stop "run.sh" ./run.sh
if [ -n "$(ls -A "$scratch/home")" ]; then
    echo "FAIL run.sh installed something after a failed build"; failures=$((failures + 1))
fi
exit $((failures > 0))
