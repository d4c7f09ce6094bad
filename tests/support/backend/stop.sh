#!/usr/bin/env bash
# Stops a local backend started by start.sh, by the process id it printed.
set -uo pipefail
pid=${1:?usage: stop.sh PID}
kill -TERM "$pid" 2>/dev/null || exit 0
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.1
done
kill -KILL "$pid" 2>/dev/null || true
