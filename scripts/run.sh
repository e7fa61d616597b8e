#!/usr/bin/env bash
# Starts the program from the build folder.
#
# With an installation file (BUILD/installation.json, the firm's base
# address and key pair) the program talks to the firm's hosted database.
# Without one, a local stand-in for the firm's server is started first (the
# test peer on a temporary PostgreSQL, tests/hosted-peer) and the program is
# pointed at it, so sending, history and correction work on this machine;
# its data is gone when the program ends.
set -euo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# A file this script wrote for an earlier run (marked "local_stand_in") is
# stale: that stand-in is gone.
if [ -f "$BUILD/installation.json" ] && ! grep -q '"local_stand_in"' "$BUILD/installation.json"; then
  exec "$BUILD/somarel"
fi

work="$(mktemp -d)"
cleanup() {
  rm -f "$BUILD/installation.json"
  if [ -n "${peer_pid:-}" ]; then kill "$peer_pid" 2>/dev/null || true; wait "$peer_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkfifo "$work/peer-out"
"$ROOT/tests/hosted-peer/start.sh" >"$work/peer-out" &
peer_pid=$!
exec 3<"$work/peer-out"
IFS= read -r -t 60 peer_line <&3 || { echo "run.sh: the local hosted-database stand-in did not start" >&2; exit 1; }
node -e '
  const p = JSON.parse(process.argv[1]);
  process.stdout.write(JSON.stringify({base_url: p.base_url, anon_key: p.anon_key, service_key: p.service_key, local_stand_in: true}, null, 2));
' "$peer_line" >"$BUILD/installation.json"
echo "run.sh: local stand-in for the firm's hosted database at $(node -e 'console.log(JSON.parse(process.argv[1]).base_url)' "$peer_line")" >&2
"$BUILD/somarel"
