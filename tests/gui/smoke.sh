#!/usr/bin/env bash
# Starts the real viewer under a virtual X server with a record on the
# command line, checks that it keeps running, then asks it to close and
# checks that it ends cleanly.
set -u
prog=$1
record=$2
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed (package xvfb)" >&2
  exit 1
fi
unset QT_QPA_PLATFORM
# The X and desktop libraries keep some memory until exit; a sanitizer build
# is not to count that against the viewer.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" -csa "$1" 10 &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the viewer ended by itself with status $?" >&2
    exit 1
  fi
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  if [ "$rc" -ne 0 ]; then echo "the viewer closed with status $rc" >&2; fi
  exit "$rc"' "$prog" "$record"
