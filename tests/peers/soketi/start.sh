#!/usr/bin/env bash
# Starts soketi for the peer tests on loopback and prints "<port> <pid>" once it answers.
# Usage: start.sh APP_ID APP_KEY APP_SECRET [PORT]   (no PORT: a free one is chosen)
# The server ends by itself after QORVEL_SOKETI_MAX_SECONDS (default 600); stop it
# earlier with stop.sh <pid>. Everything, cluster discovery included, stays on 127.0.0.1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 3 ] || { echo "usage: $0 APP_ID APP_KEY APP_SECRET [PORT]" >&2; exit 2; }
command -v node >/dev/null || { echo "node is not installed" >&2; exit 3; }

if [ ! -x "$here/node_modules/.bin/soketi" ]; then
  echo "installing soketi from the lock file" >&2
  (cd "$here" && timeout 300 npm ci --no-audit --no-fund --loglevel=error >&2)
fi

port=${4:-}
if [ -z "$port" ]; then
  port=$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});')
fi
metrics_port=$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});')

log=${QORVEL_SOKETI_LOG:-/dev/null}
env SOKETI_HOST=127.0.0.1 SOKETI_PORT="$port" \
  SOKETI_METRICS_HOST=127.0.0.1 SOKETI_METRICS_ENABLED=false SOKETI_METRICS_SERVER_PORT="$metrics_port" \
  SOKETI_CLUSTER_HOST=127.0.0.1 SOKETI_CLUSTER_UNICAST_ADDRESSES=127.0.0.1 \
  SOKETI_CLUSTER_BROADCAST_ADDRESS=127.255.255.255 \
  SOKETI_DEFAULT_APP_ID="$1" SOKETI_DEFAULT_APP_KEY="$2" SOKETI_DEFAULT_APP_SECRET="$3" \
  SOKETI_SHUTDOWN_GRACE_PERIOD=200 \
  setsid timeout --kill-after=5 "${QORVEL_SOKETI_MAX_SECONDS:-600}" \
  node "$here/node_modules/@soketi/soketi/bin/server.js" start \
  </dev/null >>"$log" 2>&1 &
pid=$!

# Wait (bounded) until the port answers; give up if the server died.
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then echo "soketi exited during start" >&2; exit 1; fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "$port $pid"
    exit 0
  fi
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
echo "soketi did not answer on port $port" >&2
exit 1
