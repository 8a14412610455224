#!/usr/bin/env bash
# Builds one libFuzzer driver of tests/fuzz with clang and runs it for a while.
# Usage: tools/fuzz.sh <catalogue|description|midiname|picture> <seconds> [libFuzzer options]
# New inputs collect in build-fuzz/fuzz/<driver>-corpus; a crash is saved in the
# current folder as crash-<hash> and can be replayed by passing that file.
set -euo pipefail
driver=${1:?"which driver: catalogue, description, midiname or picture"}
seconds=${2:?"how many seconds"}
shift 2
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/debian-packages.sh fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVORA_FUZZ=ON \
  -DZELVORA_TESTS=OFF -DZELVORA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j2 --target "${driver}_fuzz"
corpus=build-fuzz/fuzz/${driver}-corpus
mkdir -p "$corpus"
cd "$here"
# Qt keeps some allocations until exit; leaks are not what these drivers look for.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec "$root/build-fuzz/fuzz/${driver}_fuzz" -max_total_time="$seconds" -timeout=10 \
  -rss_limit_mb=2048 "$@" "$root/$corpus" "$root/tests/fuzz/corpus/$driver"
