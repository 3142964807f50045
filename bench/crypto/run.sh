#!/usr/bin/env bash
# make bench-crypto: the library's cryptography against OpenSSL in the same
# process, under Wine in a prefix of its own, on one core at high priority.
# Prints the machine, the load before and after, and the program's table.
#   BENCH_CRYPTO_ARGS="--only SM4 --runs 21" BENCH_CPU=3 bash bench/crypto/run.sh BUILD
set -u
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
STATE=$BUILD/bench-crypto-state
export DEPS_CACHE=${DEPS_CACHE:-/var/cache/qvsetup-deps}
W=$SRC/scripts/winetest.sh

cmake --build "$BUILD" --target crypto_bench -j"$(nproc)" >/dev/null || exit 1
bash "$W" setup "$STATE" "$BUILD" >/dev/null || { echo "bench-crypto: no Wine prefix could be made" >&2; exit 1; }
trap 'bash "$W" teardown "$STATE" >/dev/null 2>&1; rm -rf "$STATE/run"' EXIT

# One core (the last unless BENCH_CPU says), raised priority where the host
# allows it (root may lower the nice value; others run at their own).
cpu=${BENCH_CPU:-$(( $(nproc) - 1 ))}
nice_cmd=(nice -n -10)
nice -n -10 true 2>/dev/null || nice_cmd=()
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores; core $cpu"
echo "wine: $(wine --version 2>/dev/null)"
echo "load before: $(uptime)"
# shellcheck disable=SC2086
bash "$W" shell "$STATE" win64 taskset -c "$cpu" "${nice_cmd[@]}" wine 'T:\bench\crypto\crypto_bench.exe' \
  ${BENCH_CRYPTO_ARGS:-} </dev/null
rc=$?
echo "load after: $(uptime)"
exit $rc
