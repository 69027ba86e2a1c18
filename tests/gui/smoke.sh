#!/usr/bin/env bash
# Starts the real viewer under a virtual X server with the given arguments,
# checks that it keeps running, then asks it to close and checks that it
# ends cleanly and soon. Usage: smoke.sh PROGRAM VIEWER-ARGUMENTS...
set -u
prog=$1
shift
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed (package xvfb)" >&2
  exit 1
fi
unset QT_QPA_PLATFORM
# The X and desktop libraries keep some memory until exit; a sanitizer build
# is not to count that against the viewer.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$@" &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the viewer ended by itself with status $?" >&2
    exit 1
  fi
  kill -TERM "$pid"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the viewer did not close on SIGTERM" >&2
    kill -KILL "$pid"
    exit 1
  fi
  wait "$pid"
  rc=$?
  if [ "$rc" -ne 0 ]; then echo "the viewer closed with status $rc" >&2; fi
  exit "$rc"' smoke "$prog" "$@"
