#!/usr/bin/env bash
# Fuzzes the strict JSON reader and the receipt reader with libFuzzer.
#
# Usage: fuzz/run.sh [SECONDS]      (SECONDS per target, default 60)
# Environment: BUILD_DIR (default <repo>/build-fuzz), CXX (default clang++-14
# or clang++).
#
# Configures fuzz/ as a project of its own with clang and SOMAREL_FUZZ=ON
# (-fsanitize=fuzzer,address,undefined), builds fuzz_json_reader and
# fuzz_recibo_reader, and runs each for SECONDS (-max_total_time) on a
# working copy of its seeds from fuzz/corpus/<target>/ (the seeds in the
# tree stay as they are). Exits non-zero on a crash, a hang (-timeout=10 per
# input), a leak or a sanitizer report; the input that caused it is left in
# BUILD_DIR/artifacts/.
set -euo pipefail

seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../build-fuzz}"
cxx="${CXX:-$(command -v clang++-14 || command -v clang++)}"

cmake -S "$here" -B "$build" -DSOMAREL_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_json_reader fuzz_recibo_reader

mkdir -p "$build/artifacts"
for target in fuzz_json_reader fuzz_recibo_reader; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  cp -n "$here/corpus/$target/"* "$work/" 2>/dev/null || true
  echo "== $target for ${seconds}s"
  "$build/$target" "$work" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-"
done
echo "fuzz: no crash, hang or sanitizer report"
