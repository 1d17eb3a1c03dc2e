#!/usr/bin/env bash
# validate_bundle.sh <validator> <bundle>: the outside plugin validator at its strictest, with
# its editor tests on this display.
set -euo pipefail
validator=$1
bundle=$2
source "$(dirname "$0")/require_validator.sh"
require_validator "$validator" "the plugin validator" TESSARO_PLUGINVAL
source "$(dirname "$0")/sanitizer_preload.sh" "$bundle"
exec "$validator" --strictness-level 10 --timeout-ms 600000 --validate "$bundle"
