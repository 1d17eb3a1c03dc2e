#!/usr/bin/env bash
# validate_bundle.sh <validator> <bundle>: the outside plugin validator at its strictest, with
# its editor tests on this display. A bundle built with AddressSanitizer needs the sanitizer
# runtimes loaded first into the validator, which is built without them; leaks are left to our
# own host tests, which run instrumented from the start.
set -euo pipefail
validator=$1
bundle=$2
library=$(find "$bundle/Contents" -name '*.so' -print -quit)
# Captured first: with pipefail, grep -q ending the pipe early would fail it.
if [[ $(ldd "$library") == *libasan* ]]; then
    export LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
fi
exec "$validator" --strictness-level 10 --timeout-ms 600000 --validate "$bundle"
