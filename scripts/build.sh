#!/usr/bin/env bash
# Configures (once) and builds one flavour: build.sh release|debug|tsan [target...]
# TESSARO_JOBS caps the parallel jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1; shift

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
# Sanitizer builds and release builds differ in flags, not in sources: let ccache ignore paths.
export CCACHE_BASEDIR=$root
# Debug info would otherwise put the build folder into every hash, and no other clone could
# reuse an object.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}

case $flavour in
    release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    # The tests' build. Benchmark figures come from release builds only, and on two cores the
    # benchmarks' sanitized build would cost a tenth of ./test.sh.
    debug)   flags=(-DCMAKE_BUILD_TYPE=Debug -DTESSARO_SANITIZE=address,undefined -DTESSARO_BENCHMARKS=OFF) ;;
    # The headless tests where threads meet (cmake/TessaroTesting.cmake). Optimised as little as
    # the sanitizer advises, with line tables only: its reports need no more, and it compiles
    # JUCE in half the time.
    tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_SANITIZE=thread -DTESSARO_MODEL_ONLY=OFF
                    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
                    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG") ;;
    *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac

dir=$root/build/$flavour
# A folder configured with other flags (by an older version of this script) is configured again.
stamp=$dir/.configured-with
mkdir -p "$dir"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${flags[*]}" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache "${flags[@]}" >/dev/null
    echo "${flags[*]}" >"$stamp"
fi
targets=()
if (($#)); then
    targets=(--target "$@")
elif [ "$flavour" = tsan ]; then
    targets=(--target tessaro_thread_tests)
fi
# Ninja's progress lines are dropped; errors and warnings stay. With pipefail the pipeline
# fails when the build does (the filter itself never fails the pipeline).
cmake --build "$dir" --parallel "${TESSARO_JOBS:-$(nproc)}" "${targets[@]}" \
    | { grep -vE '^\[[0-9]+/[0-9]+\] ' || true; }
