#!/usr/bin/env bash
# check_missing_validator.sh <folder of the validators' scripts>: each script, given a validator
# that is not there, exits 77 (skipped) and names the variable that would point to it.
set -uo pipefail
folder=$1
failures=0
check() {
    local script=$1 variable=$2 output status
    output=$("$folder/$script" /nonexistent/validator /nonexistent/bundle.vst3 2>&1)
    status=$?
    if [[ $status -ne 77 || $output != *"$variable"* ]]; then
        echo "$script without a validator: exit $status, said: $output"
        failures=1
    fi
}
check validate_bundle.sh TESSARO_PLUGINVAL
check validate_bundle_vst3.sh TESSARO_VST3_VALIDATOR
exit $failures
