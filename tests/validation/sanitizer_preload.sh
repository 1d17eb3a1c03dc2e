# Sourced by the validators' scripts with the bundle as argument. A bundle built with
# AddressSanitizer needs the sanitizer runtimes loaded first into the validator, which is built
# without them; leaks are left to our own host tests, which run instrumented from the start.
library=$(find "$1/Contents" -name '*.so' -print -quit)
# Captured first: with pipefail, grep -q ending the pipe early would fail it.
if [[ $(ldd "$library") == *libasan* ]]; then
    export LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$(dirname "${BASH_SOURCE[0]}")/juce_wrapper.supp"
fi
