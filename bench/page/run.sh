#!/usr/bin/env bash
# Runs the page's recompute benchmark under its own Xvfb and WebKitWebDriver.
#   bench/page/run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
export SOMAREL_BUILD_DIR="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
unset SOMAREL_DRIVER_URL
# The harness starts (and stops) an Xvfb and a driver of its own.
env -u DISPLAY node "$here/bench.mjs"
