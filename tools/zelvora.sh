#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Zelvora and then installs and starts it or runs its tests.
#   tools/zelvora.sh install   install what is missing, build, install the program into its folder
#   tools/zelvora.sh start     the same, then start the installed program
#   tools/zelvora.sh test      install what is missing, build, check formatting, run the tests
# The program folder, where the program keeps its library, is ~/Zelvora unless ZELVORA_HOME
# names another, outside the source folder; installing again replaces the programs alone.
# The menu entry goes into ${XDG_DATA_HOME:-~/.local/share}/applications.
# ZELVORA_BUILD_DIR chooses the build folder (build), ZELVORA_CMAKE_ARGS adds CMake options.
set -euo pipefail

mode=${1:-}
case "$mode" in
  install|start|test) ;;
  *) echo "usage: $0 install|start|test" >&2; exit 2 ;;
esac
if [ "$mode" != test ]; then
  # A relative ZELVORA_HOME is taken from where the script is called.
  home=$(realpath -m -- "${ZELVORA_HOME:-$HOME/Zelvora}")
fi
cd "$(dirname "$0")/.."

build=${ZELVORA_BUILD_DIR:-build}
bash tools/debian-packages.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELVORA_CMAKE_ARGS:-} >/dev/null

if [ "$mode" != test ]; then
  # The program and the viewers it puts into albums; the tests are left for test.
  cmake --build "$build" -j"$(nproc)" --target zelvora data1 data2
  bash tools/install.sh "$build" "$home"
  if [ "$mode" = start ]; then
    cd "$home"  # as the menu entry starts it
    exec "$home/zelvora"
  fi
  exit 0
fi

cmake --build "$build" -j"$(nproc)"

folders=()
for d in store media toolkit editor import piceditor musiceditor album app viewer tests bench; do
  [ -d "$d" ] && folders+=("$d")
done
sources=$(find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \))
clang-format --dry-run --Werror $sources
# The browser tests' Node package, as its lock file pins it.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
