# Sourced by the validators' scripts: require_validator <path> <name> <variable>. A validator
# that is not there skips its test (exit 77, which ctest counts as skipped) and says why, so
# that a green run still tells what it did not check.
require_validator() {
    [[ -x $1 ]] && return 0
    echo "skipped: $2 not found at '$1'; set $3 to its path to validate the bundles with it"
    exit 77
}
