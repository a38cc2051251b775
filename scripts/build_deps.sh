#!/usr/bin/env bash
# Cross-builds the static third-party libraries for both Windows targets from Debian source
# packages into $QV_CACHE/deps/<triplet>. A stamp per library and triplet records the Debian
# version and recipe revision it was built from, so a re-run rebuilds only what changed.
set -euo pipefail

QV_CACHE=${QV_CACHE:-/var/cache/qvengine}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TRIPLETS=(x86_64-w64-mingw32 i686-w64-mingw32)
SRC=$QV_CACHE/src
LOGS=$QV_CACHE/logs
JOBS=$(nproc)

# In build order: vorbis needs ogg (DEP). Bump a library's revision when its recipe changes.
LIBS=(ogg vorbis png jpeg snappy)
# giflib and gst-plugins-base1.0 are not built: the tests read their sample files only.
declare -A PKG=([ogg]=libogg [vorbis]=libvorbis [png]=libpng1.6 [jpeg]=libjpeg-turbo [snappy]=snappy
  [gif]=giflib [gst]=gst-plugins-base1.0)
declare -A REV=([ogg]=1 [vorbis]=1 [png]=1 [jpeg]=1 [snappy]=1)
declare -A DEP=([vorbis]=ogg)
declare -A VER=()

cmake_args() { # lib triplet
  case $1 in
    ogg) echo -DINSTALL_DOCS=OFF ;;
    png) echo -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DZLIB_LIBRARY="/usr/$2/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$2/include" ;;
    # Without the jpeg7/8 emulation the library keeps the IJG API 62 that callers expect.
    jpeg) echo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF \
      -DWITH_JPEG7=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON ;;
    snappy) echo -DSNAPPY_BUILD_TESTS=OFF -DSNAPPY_BUILD_BENCHMARKS=OFF -DSNAPPY_ENABLE_RTTI=ON ;;
  esac
}

# Debian's build_static_lib.patch adds a second target writing the same libsnappy.a.
SNAPPY_PATCHES=(0001-Add-inline-with-SNAPPY_ATTRIBUTE_ALWAYS_INLINE.patch add_option_to_enable_rtti.patch)

stamp() { # lib: what a finished build of lib records
  local s="${VER[$1]} r${REV[$1]}" d=${DEP[$1]:-}
  [[ -z $d ]] || s+=" $d:${VER[$d]} r${REV[$d]}"
  echo "$s"
}
is_current() { # triplet lib
  [[ -f $QV_CACHE/deps/$1/.stamps/$2 && $(<"$QV_CACHE/deps/$1/.stamps/$2") == "$(stamp "$2")" ]]
}

has_deb_src() {
  grep -qsE '^[[:space:]]*deb-src[[:space:]].*[[:space:]]bookworm([[:space:]]|$)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && awk 'BEGIN { RS = "" } /Types:[^\n]*deb-src/ && /Suites:[^\n]* ?bookworm( |\n|$)/ { ok = 1 }
      END { exit !ok }' "$f" && return 0
  done
  return 1
}

apt_update() {
  echo "deps: apt-get update"
  apt-get update >"$LOGS/apt-update.log" 2>&1 || { tail -n 20 "$LOGS/apt-update.log" >&2; exit 1; }
}

# The security archive's source pool is not served to these machines, so sources come
# from the main archive's bookworm suite.
apt_source() { apt-get source -t bookworm "$@"; }

# Prints "package version" (without epoch) as apt-get source picks them.
resolve_versions() {
  apt_source --print-uris "${PKG[@]}" 2>/dev/null |
    sed -n "s|^'[^']*' \([^_ ]*\)_\([^_ ]*\)\.dsc .*|\1 \2|p" | sort -u
}

unpack() { # lib dsc dir
  if [[ $1 != snappy ]]; then dpkg-source -x "$2" "$3"; return; fi
  dpkg-source --skip-patches -x "$2" "$3" || return 1
  local p
  for p in "${SNAPPY_PATCHES[@]}"; do patch -d "$3" -p1 <"$3/debian/patches/$p" || return 1; done
}

# Downloads the source packages of the libraries named into $SRC, those neither unpacked nor
# downloaded yet, with one call of apt.
download_sources() { # lib...
  local lib pkgs=() log=$LOGS/source-download.log
  for lib; do
    [[ -d $SRC/${PKG[$lib]}-${VER[$lib]} || -f $SRC/${PKG[$lib]}_${VER[$lib]}.dsc ]] ||
      pkgs+=("${PKG[$lib]}")
  done
  [[ ${#pkgs[@]} -gt 0 ]] || return 0
  (cd "$SRC" && apt_source --download-only "${pkgs[@]}") >"$log" 2>&1 ||
    { apt_update; (cd "$SRC" && apt_source --download-only "${pkgs[@]}") >"$log" 2>&1; } ||
    { echo "deps: cannot download ${pkgs[*]}" >&2; tail -n 20 "$log" >&2; exit 1; }
}

# Downloads (once) and unpacks the sources of lib into $SRC/<package>-<version>.
fetch_source() { # lib
  local pkg=${PKG[$1]} dir=$SRC/${PKG[$1]}-${VER[$1]} log=$LOGS/source-$1.log
  [[ -d $dir ]] && return 0
  download_sources "$1"
  rm -rf "$dir.tmp"
  unpack "$1" "$SRC/${pkg}_${VER[$1]}.dsc" "$dir.tmp" >>"$log" 2>&1 ||
    { echo "deps: cannot unpack $pkg" >&2; tail -n 20 "$log" >&2; exit 1; }
  mv "$dir.tmp" "$dir"
}

# Downloads (once) the sources of lib and unpacks only the files named, as paths below the upstream
# tarball's top folder, into $SRC/<package>-<version>.
fetch_files() { # lib path...
  local lib=$1 pkg=${PKG[$1]} dir=$SRC/${PKG[$1]}-${VER[$1]} log=$LOGS/source-$1.log
  shift
  [[ -d $dir ]] && return 0
  download_sources "$lib"
  local orig=("$SRC/${pkg}_${VER[$lib]%-*}".orig.tar.*)
  rm -rf "$dir.tmp"
  mkdir -p "$dir.tmp"
  tar -xf "${orig[0]}" --no-same-owner -C "$dir.tmp" --strip-components=1 --wildcards "${@/#/*/}" >>"$log" 2>&1 ||
    { echo "deps: cannot unpack $pkg" >&2; tail -n 20 "$log" >&2; exit 1; }
  mv "$dir.tmp" "$dir"
}

build_lib() { # triplet lib
  local t=$1 lib=$2 prefix=$QV_CACHE/deps/$1 start=$SECONDS
  local bdir=$QV_CACHE/build/$t/$lib log=$LOGS/$t-$lib.log
  rm -rf "$bdir" "$prefix/.stamps/$lib"
  # shellcheck disable=SC2046 # cmake_args is split on purpose
  if ! { cmake -S "$SRC/${PKG[$lib]}-${VER[$lib]}" -B "$bdir" -G Ninja \
    --toolchain "$ROOT/cmake/toolchain-$t.cmake" -DQV_DEPS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    "${LAUNCHER[@]}" $(cmake_args "$lib" "$t") &&
    cmake --build "$bdir" -j "$JOBS" && cmake --install "$bdir"; } >"$log" 2>&1; then
    # One write, so the reports of builds running side by side do not interleave.
    printf 'deps: %s %s FAILED; end of %s:\n%s\n' "$t" "$lib" "$log" "$(tail -n 40 "$log")" >&2
    return 1
  fi
  rm -rf "$bdir"
  mkdir -p "$prefix/.stamps"
  stamp "$lib" >"$prefix/.stamps/$lib"
  echo "deps: $t $lib ${VER[$lib]} built in $((SECONDS - start)) s"
}

# A chain is a library that needs none of the others, then those built on it, in build order.
chain_root() { # lib: the first library of its chain
  local lib=$1
  while [[ -n ${DEP[$lib]:-} ]]; do lib=${DEP[$lib]}; done
  echo "$lib"
}

build_chain() { # triplet root
  local lib
  for lib in "${LIBS[@]}"; do
    [[ $(chain_root "$lib") == "$2" ]] || continue
    is_current "$1" "$lib" || build_lib "$1" "$lib" || return 1
  done
}

mkdir -p "$SRC" "$LOGS"

if ! has_deb_src; then
  # The main archive's sources (the security archive serves none here), from whichever form the
  # machine lists its archives in.
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/debian-security/ {
      gsub(/(^|\n)#[^\n]*/, ""); sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/qvengine-src.sources
  else
    grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | grep -v debian-security |
      sed 's/^deb /deb-src /' >/etc/apt/sources.list.d/qvengine-src.list || true
  fi
  apt_update
fi

# Resolving takes apt most of a second: redo it only after its lists or sources changed.
versions=$SRC/versions
if ! [[ -s $versions && $(wc -l <"$versions") -eq ${#PKG[@]} && $versions -nt /var/lib/apt/lists &&
  $versions -nt /etc/apt/sources.list.d ]]; then
  v=$(resolve_versions)
  [[ $(wc -l <<<"$v") -eq ${#PKG[@]} ]] || { apt_update; v=$(resolve_versions); }
  [[ $(wc -l <<<"$v") -eq ${#PKG[@]} ]] || { echo "deps: source packages not found: $v" >&2; exit 1; }
  echo "$v" >"$versions"
fi
while read -r pkg ver; do
  for lib in "${!PKG[@]}"; do [[ ${PKG[$lib]} != "$pkg" ]] || VER[$lib]=$ver; done
done <"$versions"

stale_libs=()
for lib in "${LIBS[@]}"; do
  for t in "${TRIPLETS[@]}"; do
    is_current "$t" "$lib" || { stale_libs+=("$lib"); break; }
  done
done
download_sources png jpeg gif gst "${stale_libs[@]}"

# The picture decoder tests read the sample pictures of these source packages, whatever the
# state of the builds: keep them unpacked under names without the version.
for lib in png jpeg gif; do
  fetch_source "$lib"
  ln -sfn "${PKG[$lib]}-${VER[$lib]}" "$SRC/${PKG[$lib]}"
done
# The movie tests play two of the media library's test files.
fetch_files gst tests/files/theora-vorbis.ogg tests/files/test.mkv
ln -sfn "${PKG[gst]}-${VER[gst]}" "$SRC/${PKG[gst]}"

for lib in "${LIBS[@]}"; do
  if [[ " ${stale_libs[*]} " == *" $lib "* ]]; then
    fetch_source "$lib"
  else
    echo "deps: $lib ${VER[$lib]} up to date"
  fi
done
[[ ${#stale_libs[@]} -gt 0 ]] || exit 0

LAUNCHER=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=$QV_CACHE/ccache
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Every chain of both triplets side by side: most of a library's build is its configure step,
# which runs on one processor.
pids=()
for t in "${TRIPLETS[@]}"; do
  for lib in "${LIBS[@]}"; do
    [[ -n ${DEP[$lib]:-} ]] && continue
    build_chain "$t" "$lib" &
    pids+=($!)
  done
done
rc=0
for pid in "${pids[@]}"; do wait "$pid" || rc=1; done
exit "$rc"
