#!/usr/bin/env bash
# one-test-case.sh <test program> <case>: runs one case of a Google Test program and fails
# unless that case ran and passed; a filter that matches nothing would pass in silence.
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$1" --gtest_filter="$2" 2>&1 | tee "$log"
grep -q '^\[  PASSED  \] 1 test\.$' "$log" || { echo "FAIL: no case $2 ran"; exit 1; }
