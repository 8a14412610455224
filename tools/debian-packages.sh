#!/usr/bin/env bash
# Installs the Debian 12 packages Zelvora needs to build, run and test.
# Usage: tools/debian-packages.sh [bench|fuzz]   ("bench" adds the tools the benchmarks
# compare with, "fuzz" the compiler the fuzz drivers need)
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential
  cmake
  pkg-config
  clang-format
  qt6-base-dev
  qt6-qpa-plugins
  qt6-translations-l10n
  libjpeg62-turbo-dev
  libturbojpeg0-dev
  libsdl2-mixer-dev
  freepats
  libfluidsynth-dev
  libmp3lame-dev
  libheif-dev
  libwebp-dev
  libxxhash-dev
  # The album's video: FFmpeg's libraries, with H.264 through libx264.
  libavcodec-dev
  libavformat-dev
  libavutil-dev
  libswscale-dev
  libswresample-dev
  libtag1-dev
  timgm6mb-soundfont
  fonts-wqy-microhei
  libgtest-dev
  libbenchmark-dev
  strace
  desktop-file-utils
  chromium
  # The browser tests' other engines: Firefox, and WebKit's driver with its
  # MiniBrowser on a virtual X server, drawn by Mesa's software renderer.
  firefox-esr
  webkit2gtk-driver
  xvfb
  libgl1-mesa-dri
)
# The web album's browser tests run under Node; a newer Node from elsewhere will do.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
if [ "${1:-}" = bench ]; then
  packages+=(libvips-tools imagemagick ffmpeg)
fi
if [ "${1:-}" = fuzz ]; then
  packages+=(clang)
fi

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please run as root or install sudo." >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
