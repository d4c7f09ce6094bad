#!/usr/bin/env bash
# Starts the local backend on loopback and prints "<port> <pid>" once it answers.
# Usage: start.sh [server.py options...]   (no --port: a free one is chosen)
# It ends by itself after QORVEL_BACKEND_MAX_SECONDS (default 600; 0: never); stop it
# earlier with stop.sh <pid>, which lets it save its --state file first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "python3 is not installed" >&2; exit 3; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/qorvel-backend.XXXXXX")
trap 'rm -rf "$dir"' EXIT
log=${QORVEL_BACKEND_LOG:-/dev/null}
setsid python3 -u "$here/server.py" --port-file "$dir/port" \
  --max-seconds "${QORVEL_BACKEND_MAX_SECONDS:-600}" "$@" </dev/null >>"$log" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the local backend exited during start" >&2; exit 1; fi
  if [ -s "$dir/port" ]; then
    port=$(cat "$dir/port")
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port $pid"
      exit 0
    fi
  fi
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null || true
echo "the local backend did not answer" >&2
exit 1
