#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#
# Headless and without standard input, as CI runs: wine's own messages are off, Mono and Gecko
# are never offered (the programs need neither), and the prefix is made once, quietly, by the
# first caller while any others started at the same time wait for it.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      timeout 300 wineboot --init </dev/null >/dev/null 2>&1
      timeout 60 wineserver --wait || true
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@" </dev/null
