#!/usr/bin/env bash
# validate_bundle_vst3.sh <validator> <bundle>: the VST3 SDK's validator, its standard tests and
# its extended ones; fails when any test of either fails. It needs no display.
set -euo pipefail
validator=$1
bundle=$2
source "$(dirname "$0")/require_validator.sh"
require_validator "$validator" "the VST3 SDK's validator" TESSARO_VST3_VALIDATOR
source "$(dirname "$0")/sanitizer_preload.sh" "$bundle"
status=0
"$validator" "$bundle" || status=1
"$validator" -e "$bundle" || status=1
exit $status
