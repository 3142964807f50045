#!/usr/bin/env bash
# make robustness: the robustness runners (tests/robustness/*_test.cpp and
# tests/earlier/robustness/*_test.cpp) with
# many more mutants than make test gives them, in Wine prefixes of their own.
#   ROBUSTNESS_RANDOM  random mutants per valid input (default 20000)
#   ROBUSTNESS_SEED    the generator's seed (default 20261219)
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
state=$build/wine-robustness
bash "$here/winetest.sh" setup "$state" "$build" >/dev/null || exit 1
export QV_ROBUSTNESS_RANDOM=${ROBUSTNESS_RANDOM:-20000}
export QV_ROBUSTNESS_SEED=${ROBUSTNESS_SEED:-20261219}
fail=0
for exe in "$build"/tests/robustness/*_test.exe "$build"/tests/earlier/robustness/*_test.exe; do
  for prefix in win64 win32; do
    start=$(date +%s)
    name=$(basename "$exe" .exe).$prefix
    bash "$here/winetest.sh" run "$state" $prefix "$name" "$exe" | grep -E '^\[robustness\]|Failure|FAILED|fault|written' || true
    rc=${PIPESTATUS[0]}
    echo "robustness: $name: exit $rc, $(( $(date +%s) - start )) s"
    [ "$rc" = 0 ] || fail=1
  done
done
bash "$here/winetest.sh" teardown "$state" >/dev/null
exit $fail
