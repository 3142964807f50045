#!/usr/bin/env bash
# Runs test programs under Wine, isolated from the host.
#
#   winetest.sh setup STATE BUILD     fresh prefixes win64 and win32 for this run,
#                                     an Xvfb display, persistent wineservers
#   winetest.sh run STATE PREFIX NAME EXE [ARGS...]
#                                     one test program; PREFIX is win64, win32,
#                                     private64 or private32 (a fresh copy for
#                                     this test alone, removed afterwards)
#   winetest.sh teardown STATE        ends the wineservers and the display
#   winetest.sh shell STATE PREFIX CMD...   any command in a prefix's environment
#
# Each prefix has no Z: drive (Z: is the host's /, and tests run as root); the
# build tree is drive T: and the only host folder a test can reach.
set -u
STATE=$2
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

TEMPLATES=${WINE_TEMPLATES:-${DEPS_CACHE:-/var/cache/qvsetup-deps}/wine-templates/$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)}

copy_prefix() { # arch dest: a template copy with the build tree as T:
  rm -rf "$2"
  cp -a "$TEMPLATES/$1" "$2"
  ln -s "$(cat "$STATE/build")" "$2/dosdevices/t:"
}

arch_of() { case "$1" in *32) echo win32;; *) echo win64;; esac; }

make_template() { # dir arch
  local dir=$1 arch=$2
  rm -rf "$dir.tmp"
  if [ "$arch" = win32 ]; then export WINEARCH=win32; else unset WINEARCH; fi
  WINEPREFIX="$dir.tmp" wineboot -i >/dev/null 2>&1 || return 1
  # No crash dialog: a crashing test must end, not wait for a click.
  WINEPREFIX="$dir.tmp" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  WINEPREFIX="$dir.tmp" wineserver -w
  rm -f "$dir.tmp/dosdevices/z:"
  mv "$dir.tmp" "$dir"
}

start_display() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    local pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      echo ":$n" > "$STATE/display"; echo $pid > "$STATE/xvfb.pid"; return 0
    fi
  done
  echo "winetest: no free X display" >&2; return 1
}

# The wineserver and the prefix's services (services.exe, rpcss, ...) are
# started here, away from CTest's output pipes: a daemon that inherits a
# test's stdout keeps CTest waiting for that test until its timeout.
start_services() {
  setsid wineserver -p </dev/null >/dev/null 2>&1
  setsid wine cmd /c exit 0 </dev/null >/dev/null 2>&1
}

env_for() { # prefix-dir arch
  export WINEPREFIX=$1
  if [ "$2" = win32 ]; then export WINEARCH=win32; else unset WINEARCH; fi
  [ -f "$STATE/display" ] && export DISPLAY=$(cat "$STATE/display")
  export GTEST_COLOR=no
  export QV_BUILD_DIR='T:\'
}

case "$1" in
setup)
  BUILD=$3
  mkdir -p "$STATE"
  "$0" teardown "$STATE" >/dev/null 2>&1
  # Fresh prefixes are made once per machine and Wine version (read-only
  # templates in the dependency cache); each run gets copies of its own.
  mkdir -p "$TEMPLATES"
  (
    flock 9
    pids=()
    for a in win64 win32; do
      if [ ! -d "$TEMPLATES/$a" ]; then make_template "$TEMPLATES/$a" $a & pids+=($!); fi
    done
    for p in "${pids[@]}"; do wait "$p" || { echo "winetest: wineboot failed" >&2; exit 1; }; done
  ) 9>"$TEMPLATES/.lock" || exit 1
  echo "$BUILD" > "$STATE/build"
  rm -rf "$STATE/run" "$STATE/private"
  mkdir -p "$STATE/run" "$STATE/private"
  pids=()
  for a in win64 win32; do copy_prefix $a "$STATE/run/$a" & pids+=($!); done
  wait "${pids[@]}"
  start_display || exit 1
  # Daemons must not hold CTest's output pipes open.
  pids=()
  for a in win64 win32; do ( env_for "$STATE/run/$a" $a; start_services ) & pids+=($!); done
  wait "${pids[@]}"
  echo "winetest: prefixes ready in $STATE/run, display $(cat "$STATE/display")"
  ;;
run|shell)
  kind=$3
  if [ "$1" = shell ]; then shift 3; else name=$4; shift 4; fi
  arch=$(arch_of "$kind")
  case "$kind" in
  win64|win32) pfx="$STATE/run/$kind" ;;
  private64|private32)
    [ -n "${name:-}" ] || { echo "winetest: shell takes win64 or win32" >&2; exit 2; }
    pfx="$STATE/private/$name"
    copy_prefix "$arch" "$pfx" ;;
  *) echo "winetest: unknown prefix $kind" >&2; exit 2 ;;
  esac
  env_for "$pfx" "$arch"
  if [ "${kind#private}" != "$kind" ]; then start_services; fi
  if [ -n "${name:-}" ]; then
    # The output goes through a file: a process the test leaves behind
    # (a hidden interpreter, a started program) inherits Wine's Unix
    # descriptors and would keep CTest's pipe open until it ends.
    exe=$1; shift
    log="$STATE/private/$name.log"
    wine "$exe" "$@" </dev/null >"$log" 2>&1
    rc=$?
    cat "$log"
    # Wine can end a crashed program with exit code 0 (its debugger takes
    # over): a test program passes only when GoogleTest said so and nothing
    # crashed.
    if [ $rc = 0 ] && { ! grep -q '^\[  PASSED  \]' "$log" || grep -q '^\[  FAILED  \]' "$log" ||
                        grep -qE 'Unhandled (exception|page fault|stack overflow)|wine: Unhandled' "$log"; }; then
      echo "winetest: the program did not finish its tests cleanly (exit code 0 notwithstanding)" >&2
      rc=1
    fi
    rm -f "$log"
  else
    "$@"
    rc=$?
  fi
  if [ "${kind#private}" != "$kind" ]; then wineserver -k; wineserver -w; rm -rf "$pfx"; fi
  exit $rc
  ;;
teardown)
  for a in win64 win32; do
    [ -d "$STATE/run/$a" ] && ( env_for "$STATE/run/$a" $a; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null )
  done
  if [ -f "$STATE/xvfb.pid" ]; then kill "$(cat "$STATE/xvfb.pid")" 2>/dev/null; rm -f "$STATE/xvfb.pid" "$STATE/display"; fi
  exit 0
  ;;
*) echo "usage: winetest.sh setup|run|teardown|shell ..." >&2; exit 2 ;;
esac
