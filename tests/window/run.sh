#!/usr/bin/env bash
# Runs the window tests: starts Xvfb on a free display and WebKitWebDriver on
# a free port, runs `node --test` on the given test files (default: every
# tests/window/*.test.mjs), then stops both.
#   tests/window/run.sh BUILD_DIR [TEST_FILE...]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR [TEST_FILE...]}" && pwd)"
shift
if [ "$#" -eq 0 ]; then set -- "$here"/*.test.mjs; fi

export SOMAREL_BUILD_DIR="$build"
export SOMAREL_TEST_OUTPUT="$build/test-output"
mkdir -p "$SOMAREL_TEST_OUTPUT"

xvfb_pid=""
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

display=""
for n in $(seq 90 189); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  # -noreset: the server otherwise resets when its last client leaves, and a
  # program started again at that moment cannot open the display.
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then display=":$n"; break; fi
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "$display" ] || { echo "run.sh: no free X display" >&2; exit 1; }
export DISPLAY="$display"

port="$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();})')"
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$SOMAREL_TEST_OUTPUT/webdriver.log" 2>&1 &
driver_pid=$!
for _ in $(seq 1 100); do
  node -e 'fetch(process.argv[1]).then(r=>process.exit(r.ok?0:1),()=>process.exit(1))' "http://127.0.0.1:$port/status" && break
  sleep 0.1
done
export SOMAREL_DRIVER_URL="http://127.0.0.1:$port"

# One program window at a time: the driver runs one session per test file.
node --test --test-concurrency=1 "$@"
