#!/usr/bin/env bash
# Runs the window benchmark under its own Xvfb and WebKitWebDriver.
#   bench/window/run.sh BUILD_DIR [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export SOMAREL_BUILD_DIR="$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)"
unset SOMAREL_DRIVER_URL
# The harness starts (and stops) an Xvfb and a driver of its own.
env -u DISPLAY node "$here/bench.mjs" "${2:-7}"
