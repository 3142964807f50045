#!/usr/bin/env bash
# make bench: installs generated payloads under Wine in a fresh prefix of its
# own, with our installer, two NSIS installers and a plain copy, and prints
# the figures. Runs on request only; it asserts nothing about time.
#   BENCH_RUNS=3 BENCH_PAYLOADS=small,large BENCH_SPLIT=1 bash bench/run.sh BUILD
# BENCH_SPLIT=1 (the default) adds one run of the phase timer per payload:
# where our installer's time goes. BENCH_RUNS=0 runs only that.
# BENCH_PAYLOADS may also name huge (4 files of 256 MiB), run on request only.
set -u
SRC=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "$1" && pwd)
STATE=$BUILD/bench-state
export DEPS_CACHE=${DEPS_CACHE:-/var/cache/qvsetup-deps}
W=$SRC/scripts/winetest.sh

if ! command -v makensis >/dev/null; then
  echo "bench: installing nsis" >&2
  apt-get install -y nsis >/dev/null || { apt-get update >/dev/null && apt-get install -y nsis >/dev/null; } ||
    { echo "bench: nsis could not be installed" >&2; exit 1; }
fi
cmake --build "$BUILD" --target plain_copy -j"$(nproc)" >/dev/null || exit 1

# Our installer once it is built, else the stand-in that does its unpacking
# and copying.
kind=standin
[ -f "$BUILD/app/QvSetupNew.exe" ] && kind=real

bash "$W" setup "$STATE" "$BUILD" >/dev/null || { echo "bench: no Wine prefix could be made" >&2; exit 1; }
cleanup() {
  bash "$W" teardown "$STATE" >/dev/null 2>&1
  rm -rf "$STATE/run" "$BUILD/bench-work" "$BUILD/packages/bench_standin" "$BUILD/packages/bench_phases"
  # The next ordinary build must not pack a benchmark payload.
  cmake "$BUILD" -UBENCH_PACKAGE >/dev/null 2>&1
}
trap cleanup EXIT

python3 "$SRC/bench/bench.py" --source "$SRC" --build "$BUILD" --prefix "$STATE/run/win64" \
  --display "$(cat "$STATE/display")" --installer-kind $kind \
  --runs "${BENCH_RUNS:-3}" --payloads "${BENCH_PAYLOADS:-small,large}" \
  --split "${BENCH_SPLIT:-1}"
