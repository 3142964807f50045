#!/usr/bin/env bash
# Installs the build and test tools from Debian's archive when missing, then
# cross-builds the third-party libraries from Debian's source packages into a
# cache outside the clone (keyed by package and version, reused when present).
#
#   scripts/deps.sh            install what is missing, print nothing else
#   DEPS_CACHE=/some/dir ...   choose the cache (default /var/cache/qvsetup-deps)
#
# The cache layout: $DEPS_CACHE/<name>-<debian version>/{include,lib}. The
# file $DEPS_CACHE/current.cmake names the prefixes for CMake.
set -euo pipefail

CACHE=${DEPS_CACHE:-/var/cache/qvsetup-deps}
JOBS=$(nproc)
HOST=i686-w64-mingw32
log() { printf '[deps] %s\n' "$*" >&2; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# ---------------------------------------------------------------- packages
PKGS=(g++ g++-mingw-w64-i686 gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine wine32 wine64
      xvfb cmake make googletest dpkg-dev patch xz-utils openssl
      fonts-wqy-microhei python3 imagemagick)

missing=()
for p in "${PKGS[@]}"; do
  q=$p; [ "$p" = wine32 ] && q=wine32:i386
  dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q 'install ok installed' || missing+=("$q")
done

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  log "adding the i386 architecture (wine32)"
  as_root dpkg --add-architecture i386
  need_update=1
fi
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  log "adding a deb-src entry"
  as_root tee /etc/apt/sources.list.d/qvsetup-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  log "installing: ${missing[*]:-(index only)}"
  as_root apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
fi

# ------------------------------------------------------------ source builds
mkdir -p "$CACHE"
TOOLCHAIN=$(cd "$(dirname "$0")/../cmake" && pwd)/mingw-i686.cmake

srcver() { # newest source version of a package known to apt
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n1
}

fetch_src() { # name version workdir: unpacks into workdir/src
  local name=$1 ver=$2 work=$3
  mkdir -p "$work"
  cd "$work"
  apt-get source -qq --download-only "$name=$ver" >/dev/null 2>&1 || apt-get source -qq --download-only "$name=$ver"
  dpkg-source --no-check -x --skip-patches ./*.dsc src >/dev/null
}

build_one() { # name builder: prints the cache entry
  local name=$1 builder=$2 ver key dst work
  ver=$(srcver "$name")
  [ -n "$ver" ] || { log "no source package $name (is apt's deb-src index there?)"; exit 1; }
  key="$name-${ver//[:~]/_}"
  dst="$CACHE/$key"
  # An entry without its lib folder is incomplete (an install went astray);
  # an OpenSSL entry also keeps the test data (older entries lack it).
  if [ -f "$dst/.done" ] && [ -d "$dst/lib" ] && { [ "$name" != openssl ] || [ -f "$dst/testdata/ecdsatest.h" ]; }; then
    echo "$dst"; return
  fi
  log "building $name $ver into $dst"
  work=$(mktemp -d "$CACHE/.work-$name-XXXXXX")
  rm -rf "$dst"; mkdir -p "$dst"
  # A separate shell, so that set -e holds inside the build steps.
  if ! bash "$0" __build "$builder" "$name" "$ver" "$work" "$dst" > "$work.log" 2>&1; then
    log "build of $name failed; the end of $work.log:"; tail -n 30 "$work.log" >&2; exit 1
  fi
  rm -rf "$work" "$work.log"
  touch "$dst/.done"
  echo "$dst"
}

apply_series() { # src, patches to skip...
  local src=$1; shift
  [ -f "$src/debian/patches/series" ] || return 0
  while read -r p _; do
    case "$p" in ''|'#'*) continue;; esac
    local skip=0
    for s in "$@"; do [ "$p" = "$s" ] && skip=1; done
    [ $skip = 1 ] && continue
    patch -d "$src" -p1 -s -N < "$src/debian/patches/$p"
  done < "$src/debian/patches/series"
}

b_openssl() {
  local src=$1 dst=$2
  # Upstream source as shipped: Debian's patch series only adjusts its own
  # distribution build (and its PIC patch breaks the x86 COFF assembly).
  cd "$src"
  ./Configure mingw no-shared no-tests --cross-compile-prefix=$HOST- --prefix="$dst" --libdir=lib
  make -j"$JOBS" build_libs
  make install_dev
  rm -f "$dst"/lib/libssl*
  # OpenSSL's own test vectors, for the crypto tests (the source tree goes).
  mkdir -p "$dst/testdata/evp"
  cp test/recipes/30-test_evp_data/*.txt "$dst/testdata/evp/"
  cp test/ecdsatest.h test/sm2_internal_test.c "$dst/testdata/"
}

b_tinyxml() {
  local src=$1 dst=$2
  apply_series "$src" enforce-use-stl.patch
  cd "$src"
  mkdir -p "$dst/include" "$dst/lib" obj
  for f in tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp; do
    $HOST-g++-posix -O2 -c "$f" -o "obj/${f%.cpp}.o"
  done
  $HOST-ar rcs "$dst/lib/libtinyxml.a" obj/*.o
  # The same sources for the build machine: the packer checks scripts with it.
  mkdir -p "$dst/lib-host" obj-host
  for f in tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp; do
    g++ -O2 -c "$f" -o "obj-host/${f%.cpp}.o"
  done
  ar rcs "$dst/lib-host/libtinyxml.a" obj-host/*.o
  cp tinyxml.h tinystr.h "$dst/include/"
}

b_cmake_lib() { # src dst extra-args...
  local src=$1 dst=$2; shift 2
  apply_series "$src"
  cmake -S "$src" -B "$src/_build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dst" -DCMAKE_INSTALL_LIBDIR=lib "$@"
  cmake --build "$src/_build" -j"$JOBS"
  cmake --install "$src/_build"
}
b_libpng() { b_cmake_lib "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF; }
# libjpeg-turbo resolves a relative library folder against the working
# directory, not the prefix: give it the full path.
b_libjpeg() { b_cmake_lib "$1" "$2" -DCMAKE_INSTALL_LIBDIR="$2/lib" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=0 -DWITH_TURBOJPEG=OFF; }

if [ "${1:-}" = __build ]; then
  fetch_src "$3" "$4" "$5"
  "$2" "$5/src" "$6"
  exit 0
fi

# Build the four in parallel; each writes its own cache entry.
declare -A out
tmpd=$(mktemp -d)
for spec in openssl:b_openssl tinyxml:b_tinyxml libpng1.6:b_libpng libjpeg-turbo:b_libjpeg; do
  ( build_one "${spec%%:*}" "${spec##*:}" > "$tmpd/${spec%%:*}" ) &
done
fail=0
for j in $(jobs -p); do wait "$j" || fail=1; done
[ $fail = 0 ] || { log "a dependency build failed"; exit 1; }
for n in openssl tinyxml libpng1.6 libjpeg-turbo; do out[$n]=$(cat "$tmpd/$n"); done
rm -rf "$tmpd"

# Several builds may run this at once: write aside, then rename.
tmpcm=$(mktemp "$CACHE/.current.cmake.XXXXXX")
cat > "$tmpcm" <<CM
set(DEP_OPENSSL "${out[openssl]}")
set(DEP_TINYXML "${out[tinyxml]}")
set(DEP_LIBPNG "${out[libpng1.6]}")
set(DEP_LIBJPEG "${out[libjpeg-turbo]}")
CM
if cmp -s "$tmpcm" "$CACHE/current.cmake"; then rm -f "$tmpcm"; else mv -f "$tmpcm" "$CACHE/current.cmake"; fi
