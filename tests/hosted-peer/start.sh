#!/usr/bin/env bash
# Starts the hosted-database peer (tests and local runs): installs its npm
# dependencies when they are missing or stale, then runs it in the
# foreground. It prints one JSON line with base_url, anon_key, service_key
# and port, and stops (removing its database) on Ctrl-C or SIGTERM.
#   tests/hosted-peer/start.sh [--port N] [--exit-on-stdin-close]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"
"$here/install.sh"
exec node "$here/peer.js" "$@"
