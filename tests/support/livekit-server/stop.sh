#!/usr/bin/env bash
# Stops a LiveKit test server started by start.sh, by the process id it printed.
exec "$(dirname "$0")/../stop-pid" "${1:?usage: stop.sh PID}" 5
