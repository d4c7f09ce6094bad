#!/usr/bin/env bash
# Starts the LiveKit test server on loopback and prints "<port> <pid>" once it answers.
# Usage: start.sh API_KEY [PORT]   with the API secret in LIVEKIT_TEST_API_SECRET
#        (no PORT: the server picks a free one)
# It ends by itself after QORVEL_LIVEKIT_MAX_SECONDS (default 600); stop it earlier with
# stop.sh <pid>. Its log goes to QORVEL_LIVEKIT_LOG (default: nowhere).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 API_KEY [PORT]  (secret in LIVEKIT_TEST_API_SECRET)" >&2; exit 2; }
[ -n "${LIVEKIT_TEST_API_SECRET:-}" ] || { echo "LIVEKIT_TEST_API_SECRET is not set" >&2; exit 2; }
command -v node >/dev/null || { echo "node is not installed" >&2; exit 3; }

"$here/install.sh"

port_file=$(mktemp)
trap 'rm -f "$port_file"' EXIT
: >"$port_file"
log=${QORVEL_LIVEKIT_LOG:-/dev/null}
[ "$log" = /dev/null ] || mkdir -p "$(dirname "$log")"
setsid timeout --kill-after=5 "$(( ${QORVEL_LIVEKIT_MAX_SECONDS:-600} + 10 ))" \
  node "$here/server.js" --key "$1" --port "${2:-0}" --port-file "$port_file" \
  --max-seconds "${QORVEL_LIVEKIT_MAX_SECONDS:-600}" \
  </dev/null >>"$log" 2>&1 &
pid=$!

# Wait (bounded) until the server has written its port; give up if it died.
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the LiveKit test server exited during start" >&2; exit 1; fi
  port=$(head -n1 "$port_file" 2>/dev/null || true)
  if [ -n "$port" ]; then
    echo "$port $pid"
    exit 0
  fi
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
echo "the LiveKit test server did not start" >&2
exit 1
