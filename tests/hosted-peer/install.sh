#!/usr/bin/env bash
# Installs the peer's npm packages, pinned by package-lock.json, only when
# they are missing or the lock file changed since the last install (npm ci
# deletes node_modules and installs everything again).
#   tests/hosted-peer/install.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
# npm ci writes node_modules/.package-lock.json last; a lock file newer than
# it was changed after that install.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error 1>&2
fi
