#!/usr/bin/env bash
# Installs the built programs twice into one program folder, as
# `tools/zelvora.sh install` does after every rebuild, with a library put there
# in between: the second install brings back damaged or missing programs and
# leaves every library file byte for byte as it was.
#   reinstall.sh BUILD_DIR
set -euo pipefail

build=$(realpath -- "$1")
source=$(cd "$(dirname "$0")/../.." && pwd -P)
scratch=$(mktemp -d)
inside=$source/tests/install/program-folder
trap 'rm -rf -- "$scratch" "$inside"' EXIT
# Whatever goes wrong stays out of the real home and its menu.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data
mkdir -p "$HOME"
# A space, which the menu entry has to quote.
home="$scratch/program folder"
programs="data1 data2 zelvora"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
install_into() { bash "$source/tools/install.sh" "$build" "$1" >/dev/null; }
# Every file but the programs, with its checksum.
library_sums() { (cd "$home" && find . -type f -printf '%P\0' | grep -zvxE 'data1|data2|zelvora' |
  sort -z | xargs -0r sha256sum); }
programs_match_build() {
  for p in $programs; do
    cmp -s "$build/bin/$p" "$home/$p" || fail "$p differs from the build's"
  done
}

install_into "$home"
# The programs alone, side by side: no bin/ below, no tests.
holds=$(find "$home" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$holds" = "$programs " ] || fail "program folder holds: $holds"
programs_match_build
for p in $programs; do
  ! ldd "$home/$p" | grep 'not found' || fail "$p misses a shared library"
  ! readelf -d "$home/$p" | grep -E 'R(UN)?PATH' | grep -F "$build" || fail "$p looks into the build"
done

entry=$XDG_DATA_HOME/applications/zelvora.desktop
desktop-file-validate "$entry" || fail "menu entry is not valid"
grep -qxF "Exec=\"$home/zelvora\"" "$entry" || fail "menu entry runs $(grep ^Exec= "$entry")"
grep -qxF "Path=$home" "$entry" || fail "menu entry starts in $(grep ^Path= "$entry")"
cmp -s "$source/app/zelvora.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/zelvora.svg" ||
  fail "icon missing"

# A library as the program leaves it, a save journal included.
mkdir "$home/PicLib" "$home/MusicLib"
for f in PicInfo MusicInfo PicDigests SaveJournal PicLib/p1.jpg PicLib/s1.jpg PicLib/w1 \
  MusicLib/1.mp3 MusicLib/2.mid; do
  head -c $((RANDOM + 100)) /dev/urandom >"$home/$f"
done
before=$(library_sums)
[ "$(wc -l <<<"$before")" -eq 9 ] || fail "library not made"

printf 'not a program' >"$home/data1"
rm "$home/data2"
install_into "$home"
programs_match_build
[ "$(library_sums)" = "$before" ] || fail "library changed: $(diff <(echo "$before") <(library_sums))"

# A program folder inside the sources would go with them, library and all.
! install_into "$inside" 2>/dev/null || fail "installed inside the source folder"
[ ! -e "$inside" ] || fail "wrote inside the source folder"
echo "ok"
