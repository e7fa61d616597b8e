#!/usr/bin/env bash
# Builds the C++ unit and command tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own and runs them
# (the CTest entries labelled "cxx"; the window and page tests stay out).
# Fails on a failing test and on any sanitizer report, also one from a
# child process whose exit status a test does not look at: every report is
# written to BUILD/sanitizer-reports/ and printed here.
#   scripts/sanitize.sh [BUILD_DIR] [WERROR]   (default build-sanitize, OFF)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-build-sanitize}"
WERROR="${2:-OFF}"
JOBS="${JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOMAREL_SANITIZE=ON \
  -DSOMAREL_WERROR="$WERROR" >/dev/null
cmake --build "$BUILD" -j"$JOBS" --target cxx_tests

reports="$(cd "$BUILD" && pwd)/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports" "$BUILD/test-output"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"

status=0
ctest --test-dir "$BUILD" -L '^cxx$' --output-on-failure -j "$JOBS" --timeout 1500 || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitize.sh: sanitizer reports:" >&2
  for f in "$reports"/*; do echo "== $f" >&2; cat "$f" >&2; done
  status=1
fi
exit "$status"
