#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the debug build (AddressSanitizer and
# UndefinedBehaviorSanitizer) under Xvfb, with both bundles in the outside plugin validator and
# in the VST3 SDK's validator, and the headless tests of the model, the engine, the link and
# Tessaro Track under ThreadSanitizer.
# Benchmark figures come from `scripts/build.sh release tessaro_benches`.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" debug
"$root/scripts/build.sh" tsan

# intercept_tls_get_addr=0: see tests/support/TestMain.cpp; here for the test programs with
# another main.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}

# A process that a test leaves running ends with the test phase, failed or interrupted too, and
# is named in the output: a spinning one would slow the timing tests after it.
phase() { "$root/scripts/with-leftovers-ended.py" "$@"; }

# The tests wait on timers, sockets and the X server for much of their time: two per core keep
# the cores busy (on two cores, a quarter less time than one per core). Those that hold the Track
# link's port take turns under its resource lock.
jobs=$((2 * $(nproc)))
# Tests labelled "serial" measure real time: they run alone.
phase ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -LE serial
phase ctest --test-dir "$root/build/tsan" --output-on-failure -L serial
# Tests labelled "gui" start an X server each (scripts/with-own-display.sh); the others that
# need a display share this one.
phase xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$root/build/debug" --output-on-failure -j "$jobs" -LE serial
phase xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$root/build/debug" --output-on-failure -L serial
