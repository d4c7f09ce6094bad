#!/usr/bin/env bash
# Stops a local backend started by start.sh, by the process id it printed (five seconds to save its state).
exec "$(dirname "$0")/../stop-pid" "${1:?usage: stop.sh PID}" 5
