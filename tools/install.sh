#!/usr/bin/env bash
# Installs a built Zelvora into its program folder and the desktop's menu.
#   tools/install.sh BUILD_DIR PROGRAM_FOLDER
# The program folder gets zelvora and the viewers data1 and data2 from
# `cmake --install`; the library beside them (PicInfo, PicLib, MusicInfo,
# MusicLib, PicDigests, SaveJournal) is never touched. The menu entry and its
# icon go into ${XDG_DATA_HOME:-~/.local/share}. tools/zelvora.sh install builds
# first and calls this.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR PROGRAM_FOLDER" >&2
  exit 2
fi
build=$1
home=$(realpath -m -- "$2")
source=$(cd "$(dirname "$0")/.." && pwd -P)

# A folder inside the sources goes with them (a clean checkout, a deleted clone),
# and the family's library with it.
case "$home/" in
  "$source"/*)
    echo "$0: $home lies inside the source folder; choose a program folder outside $source" >&2
    exit 1 ;;
esac
case "$home" in
  *[[:cntrl:]]*)
    echo "$0: the program folder's name holds a control character" >&2
    exit 1 ;;
esac

cmake --install "$build" --prefix "$home"

# The menu entry. Exec takes the program as one quoted word: inside the quotes
# a backslash, quote, backquote and dollar are escaped and a percent sign is
# doubled. Every value then writes a backslash as two.
exec_word=$home/zelvora
exec_word=${exec_word//\\/\\\\}
exec_word=${exec_word//\"/\\\"}
exec_word=${exec_word//\`/\\\`}
exec_word=${exec_word//\$/\\\$}
exec_word=${exec_word//%/%%}
exec_value="\"$exec_word\""
exec_value=${exec_value//\\/\\\\}
path_value=${home//\\/\\\\}

data=${XDG_DATA_HOME:-}
# A relative XDG_DATA_HOME is not a data folder: fall back to the usual one.
[[ $data == /* ]] || data=$HOME/.local/share
applications=$data/applications
icons=$data/icons/hicolor/scalable/apps
mkdir -p "$applications" "$icons"
cp -- "$source/app/zelvora.svg" "$icons/zelvora.svg.new"
mv -f -- "$icons/zelvora.svg.new" "$icons/zelvora.svg"
entry=$(<"$source/app/zelvora.desktop.in")
# Quoted replacements: bash would otherwise read an & in them as the match.
entry=${entry//@EXEC@/"$exec_value"}
entry=${entry//@PATH@/"$path_value"}
printf '%s\n' "$entry" >"$applications/zelvora.desktop.new"
mv -f -- "$applications/zelvora.desktop.new" "$applications/zelvora.desktop"

echo "Zelvora is installed in $home; its library lives there, beside the program."
echo "Menu entry: $applications/zelvora.desktop"

# Before it was installed, the program kept its library in the build folder.
if [ ! -e "$home/PicInfo" ] && [ ! -e "$home/MusicInfo" ] &&
   { [ -e "$build/bin/PicInfo" ] || [ -e "$build/bin/MusicInfo" ]; }; then
  old=()
  for f in PicInfo PicLib MusicInfo MusicLib PicDigests SaveJournal SaveJournal.damaged; do
    [ -e "$build/bin/$f" ] && old+=("$f")
  done
  echo "A library was found in $build/bin, where earlier versions kept it. To go on with it,"
  echo "quit Zelvora and move it beside the installed program:"
  printf '  cd %q && mv %s %q\n' "$(realpath -- "$build/bin")" "${old[*]}" "$home/"
fi
