#!/usr/bin/env bash
# Stops a soketi started by start.sh, by the process id it printed.
exec "$(dirname "$0")/../../support/stop-pid" "${1:?usage: stop.sh PID}" 5
