#!/usr/bin/env bash
# Installs the server's packages from the lock file when they are missing or stale.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stamp="$here/node_modules/.lock-stamp"
# Tests may start several servers at once; one install at a time.
exec 9<"$here/package-lock.json"
flock 9
if [ ! -f "$stamp" ] || ! cmp -s "$here/package-lock.json" "$stamp"; then
  echo "installing the LiveKit test server's packages from the lock file" >&2
  (cd "$here" && timeout 300 npm ci --no-audit --no-fund --loglevel=error >&2)
  cp "$here/package-lock.json" "$stamp"
fi
