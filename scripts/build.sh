#!/usr/bin/env bash
# Configures (once) and builds one flavour: build.sh release|debug|tsan [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1; shift

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
# Sanitizer builds and release builds differ in flags, not in sources: let ccache ignore paths.
export CCACHE_BASEDIR=$root

case $flavour in
    release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
    debug)   flags=(-DCMAKE_BUILD_TYPE=Debug -DTESSARO_SANITIZE=address,undefined) ;;
    tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_SANITIZE=thread -DTESSARO_MODEL_ONLY=ON) ;;
    *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac

dir=$root/build/$flavour
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache "${flags[@]}" >/dev/null
fi
# Debug objects with sanitizers are large; two jobs per core is what 24 GiB holds.
cmake --build "$dir" --parallel "$(nproc)" ${1:+--target "$@"} | grep -vE '^\[[0-9]+/[0-9]+\] ' || true
test "${PIPESTATUS[0]}" -eq 0
