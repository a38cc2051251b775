#!/usr/bin/env bash
# Configures and builds one of the builds into out/<name>:
#   native  portable core and unit tests under AddressSanitizer and UBSan (Linux)
#   bench   portable core and benchmarks, optimised, no sanitizers (Linux)
#   fuzz    libFuzzer programs for the readers of untrusted data (Linux, clang)
#   win64   engine, stand-ins, tools and Wine tests for Windows x86_64
#   win32   the same for Windows i686 (built and linked; this machine cannot run it)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
export QV_CACHE=${QV_CACHE:-/var/cache/qvengine}
name=$1
shift || true
out=$repo/out/$name

args=(-G Ninja -S "$repo" -B "$out" -Wno-dev)
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$QV_CACHE/ccache}
  # Paths inside the clone are hashed relative to it, so a fresh clone reuses the cache.
  export CCACHE_BASEDIR=$repo CCACHE_NOHASHDIR=1
  # What the unit tests' precompiled header needs to be cached (no source uses __DATE__ or
  # __TIME__; the header is made just before the files that include it are compiled).
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
case $name in
  native) args+=(-DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON) ;;
  # At the shipped engine's level (-O2), not -O3: a kernel the compiler leaves out of line at -O2
  # must show in the figures as it does in the game.
  bench) args+=(-DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=OFF -DQV_BENCHMARKS=ON
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG") ;;
  fuzz) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_FUZZ=ON
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  win64)
    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-x86_64-w64-mingw32.cmake"
      -DCMAKE_CROSSCOMPILING_EMULATOR="$repo/scripts/wine_run.sh") ;;
  win32)
    args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
      -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-i686-w64-mingw32.cmake") ;;
  *) echo "build.sh: unknown build '$name' (native, bench, fuzz, win64, win32)" >&2; exit 2 ;;
esac

mkdir -p "$out"
# Configured again when the settings above changed since the folder was configured, so that an
# existing build never keeps flags this script no longer gives.
settings=$(printf '%s\n' "${args[@]}")
if [ ! -f "$out/build.ninja" ] || [ "$(cat "$out/configure.args" 2>/dev/null)" != "$settings" ]; then
  cmake "${args[@]}" >"$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
  printf '%s\n' "$settings" >"$out/configure.args"
fi
cmake --build "$out" "$@"
