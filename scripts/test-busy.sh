#!/usr/bin/env bash
# Runs the suite (scripts/test.sh) on a busy machine, as a till's PC often
# is: one busy loop for every core beside it, and other streams of window
# tests, each its own real window, Xvfb and driver, going round the page's
# test files until the suite has ended. Fails when the suite fails or a
# test file of a stream fails; each stream's report is in
# BUILD/test-output-busy/stream-N.log, its files' output beside it.
#   scripts/test-busy.sh [BUILD_DIR] [STREAMS]   (default build, 2)
# Run it after a build (make build), before landing a change to the page
# or the test harness. BUSY_LOOPS sets the number of busy loops (default:
# every core).
set -uo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-build}" && pwd)"
STREAMS="${2:-2}"
LOOPS="${BUSY_LOOPS:-$(nproc)}"
OUT="$BUILD/test-output-busy"
# No load outlives this bound, should the suite hang.
LIMIT_S=5400

rm -rf "$OUT"
mkdir -p "$OUT"
pids=()
stop_load() {
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap stop_load EXIT
trap 'exit 130' INT TERM

# Each piece of load in a process group of its own, so that stopping it
# stops what it started (a stream's node, Xvfb, driver and programs).
for _ in $(seq 1 "$LOOPS"); do
  setsid timeout "$LIMIT_S" sh -c 'while :; do :; done' &
  pids+=("$!")
done

suite_done="$OUT/.suite-done"
for n in $(seq 1 "$STREAMS"); do
  setsid timeout "$LIMIT_S" bash -c '
    root="$1"; build="$2"; out="$3"; n="$4"; done_mark="$5"
    mkdir -p "$out/stream-$n"
    round=0
    until [ -e "$done_mark" ]; do
      round=$((round + 1))
      # Each round in another order, so the streams meet the suite at
      # different files.
      for file in $(ls "$root"/tests/page/*.test.mjs | shuf); do
        [ -e "$done_mark" ] && break
        name="$(basename "$file" .test.mjs)"
        if SOMAREL_TEST_OUTPUT="$out/stream-$n" "$root/tests/window/run.sh" "$build" "$file" \
            >"$out/stream-$n/$name.log" 2>&1; then
          echo "pass round $round $name"
        else
          echo "FAIL round $round $name (its output: $out/stream-$n/$name.log)"
          cp "$out/stream-$n/$name.log" "$out/stream-$n/$name.round-$round.failed.log"
        fi
      done
    done' stream "$ROOT" "$BUILD" "$OUT" "$n" "$suite_done" >"$OUT/stream-$n.log" 2>&1 &
  pids+=("$!")
done

echo "test-busy: $LOOPS busy loops and $STREAMS streams of window tests beside the suite"
bash "$ROOT/scripts/test.sh" "$BUILD"
suite=$?
touch "$suite_done"
# A stream finishes the file it is running, then stops.
for pid in "${pids[@]:$LOOPS}"; do wait "$pid" 2>/dev/null; done
stop_load
trap - EXIT

failed=0
for n in $(seq 1 "$STREAMS"); do
  runs="$(grep -c '^pass\|^FAIL' "$OUT/stream-$n.log")"
  fails="$(grep '^FAIL' "$OUT/stream-$n.log")"
  echo "stream $n: $runs test files run, $(printf '%s' "$fails" | grep -c FAIL) failed"
  if [ -n "$fails" ]; then printf '%s\n' "$fails"; failed=1; fi
done
if [ "$suite" -ne 0 ]; then echo "test-busy: the suite failed"; exit 1; fi
if [ "$failed" -ne 0 ]; then echo "test-busy: a stream's test file failed"; exit 1; fi
echo "test-busy: the suite and every stream passed"
