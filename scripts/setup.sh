#!/usr/bin/env bash
# Installs everything the builds and tests need on a Debian 12 machine, idempotently: apt packages,
# the Windows libraries cross-built from Debian source packages, the Japanese locale and the Wine
# prefix. Quick when everything is already there.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}
mkdir -p "$QV_CACHE"

packages=(
  cmake ninja-build nasm dpkg-dev ccache pkg-config python3
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-x86-64-dev mingw-w64-i686-dev
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine64 xvfb xauth x11-apps x11-utils libgl1-mesa-dri libglx-mesa0
  # Drives the virtual display as a player's keyboard and mouse in the input tests.
  xdotool
  # Adds display modes to the virtual display for the full-screen test (xrandr).
  x11-xserver-utils
  # Real icons for the cursor and notification-area tests.
  adwaita-icon-theme
  # X libraries Wine's display driver loads at run time (only recommended by the wine packages).
  libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxxf86vm1
  # Wine's symbol font, for the symbols on the windows' caption buttons (only recommended by wine).
  fonts-wine
  locales fonts-ipafont-gothic pulseaudio pulseaudio-utils
  g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libpixman-1-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev libsnappy-dev
  netpbm shellcheck
  # Reference decoders and data the picture and text tests compare against.
  libgif-dev python3-pil distro-info-data
  # The JPEG writer's test sets its files beside the library's own command-line encoder.
  libjpeg-turbo-progs
  # The script benchmark sets the engine's loop beside these interpreters.
  lua5.4
  # Japanese prose for the message text's layout test.
  manpages-ja
  # Wine's movie playback decodes through GStreamer; gst-launch makes the tests' movies.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$QV_CACHE/apt.log" 2>&1 ||
    { tail -n 30 "$QV_CACHE/apt.log"; exit 1; }
fi

bash "$repo/scripts/build_deps.sh"

# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$repo/scripts/wine_env.sh"
qv_wine_setup
