#!/usr/bin/env bash
# Runs every test of the project under CTest (unit tests, the store on real
# files, the hosted-database client against its peer on PostgreSQL, and the
# real window under Xvfb).
set -euo pipefail
BUILD="${1:-build}"
mkdir -p "$BUILD/test-output"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" --timeout 1500
