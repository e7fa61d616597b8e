#!/usr/bin/env bash
# Runs the window tests: starts Xvfb on a display of its choosing and WebKitWebDriver on
# a free port, runs `node --test` on the given test files (default: every
# tests/window/*.test.mjs), then stops both.
#   tests/window/run.sh BUILD_DIR [TEST_FILE...]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR [TEST_FILE...]}" && pwd)"
shift
if [ "$#" -eq 0 ]; then set -- "$here"/*.test.mjs; fi

export SOMAREL_BUILD_DIR="$build"
# A caller may give each stream of tests its own output folder.
export SOMAREL_TEST_OUTPUT="${SOMAREL_TEST_OUTPUT:-$build/test-output}"
mkdir -p "$SOMAREL_TEST_OUTPUT"

xvfb_pid=""
driver_pid=""
cleanup() {
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null && wait "$driver_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the file given
# as -displayfd once it listens, so two runs never race for one display.
# -noreset: the server otherwise resets when its last client leaves, and a
# program started again at that moment cannot open the display.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 200); do
  n="$(head -n1 "$display_file")"
  case "$n" in [0-9]*) display=":$n"; break ;; esac
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
rm -f "$display_file"
[ -n "$display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY="$display"

# One log per test file: CTest runs the files side by side.
if [ "$#" -eq 1 ]; then driver_log="$SOMAREL_TEST_OUTPUT/webdriver-$(basename "$1" .test.mjs).log"
else driver_log="$SOMAREL_TEST_OUTPUT/webdriver.log"; fi
port="$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();})')"
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$driver_log" 2>&1 &
driver_pid=$!
driver_ready=""
for _ in $(seq 1 100); do
  if node -e 'fetch(process.argv[1]).then(r=>process.exit(r.ok?0:1),()=>process.exit(1))' "http://127.0.0.1:$port/status"; then
    driver_ready=1; break
  fi
  kill -0 "$driver_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$driver_ready" ]; then
  echo "run.sh: WebKitWebDriver did not answer on port $port; its log:" >&2
  cat "$driver_log" >&2
  exit 1
fi
export SOMAREL_DRIVER_URL="http://127.0.0.1:$port"

# One program window at a time: the driver runs one session per test file.
node --test --test-concurrency=1 "$@"
