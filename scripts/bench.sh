#!/usr/bin/env bash
# Runs every benchmark; each prints its ratio against a baseline measured in
# the same run (a loaded machine moves both sides alike).
set -euo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
echo "== local store"; "$BUILD/bench/storage/bench_storage" --benchmark_color=false | tail -3
echo "== receipt";     "$BUILD/bench/printer/bench_printer" --benchmark_color=false | tail -3
echo "== hosted database"; "$BUILD/bench/supabase/bench_supabase" --benchmark_color=false | tail -3
echo "== window start"; "$ROOT/bench/window/run.sh" "$BUILD"
echo "== page recompute"; "$ROOT/bench/page/run.sh" "$BUILD"
