#!/usr/bin/env bash
# Starts the program from the build folder.
set -euo pipefail
BUILD="${1:-build}"
exec "$BUILD/somarel"
