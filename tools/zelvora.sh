#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zelvora and then starts it or runs its tests.
#   tools/zelvora.sh start   install what is missing, build, start the program
#   tools/zelvora.sh test    install what is missing, build, check formatting, run the tests
# ZELVORA_BUILD_DIR chooses the build folder (build), ZELVORA_CMAKE_ARGS adds CMake options.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
case "$mode" in
  start|test) ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac

build=${ZELVORA_BUILD_DIR:-build}
bash tools/debian-packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELVORA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ "$mode" = start ]; then
  exec "$build/bin/zelvora"
fi

folders=()
for d in store media toolkit editor import piceditor musiceditor album app viewer tests bench; do
  [ -d "$d" ] && folders+=("$d")
done
sources=$(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \))
clang-format --dry-run --Werror $sources
# The browser tests' Node package, as its lock file pins it.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
