#!/usr/bin/env bash
# Builds the song reader's libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs it: fuzz.sh [seconds, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=$root/build/fuzz

if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARO_MODEL_ONLY=ON -DTESSARO_FUZZ=ON \
        -DTESSARO_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$dir" --parallel 4 --target tessaro_song_reader_fuzzer

fuzz=$root/tests/model/fuzz
corpus=$dir/song_reader_corpus
mkdir -p "$corpus"
# New finds go to the corpus in the build folder; the seeds stay as they are.
"$dir/tests/model/tessaro_song_reader_fuzzer" -max_total_time="$seconds" -dict="$fuzz/song.dict" \
    -max_len=65536 -timeout=10 -artifact_prefix="$dir/" "$corpus" "$fuzz/seeds"
