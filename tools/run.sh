#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the explorer in the workspace
# folder workspace/ of the checkout, with every plug-in and the demo archive
# demo.h4r in it, opened. Arguments go to the explorer instead (for example
# another archive to open).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p workspace
cp -f build/bin/*.vnp workspace/
[ -f workspace/demo.h4r ] || build/bin/make-demo workspace/demo.h4r
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start it from a desktop session (or under Xvfb with DISPLAY set)." >&2
  exit 1
fi
cd workspace
if [ $# -gt 0 ]; then
  exec ../build/bin/vantrel "$@"
fi
exec ../build/bin/vantrel demo.h4r
