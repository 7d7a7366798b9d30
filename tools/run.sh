#!/usr/bin/env bash
# Installs what is missing, builds, and starts the explorer in the workspace
# folder workspace/ of the checkout, with every plug-in in it.
# Extra arguments go to the explorer (for example an archive to open).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p workspace
cp -f build/bin/*.vnp workspace/ 2>/dev/null || true
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start it from a desktop session (or under Xvfb with DISPLAY set)." >&2
  exit 1
fi
cd workspace
exec ../build/bin/vantrel "$@"
