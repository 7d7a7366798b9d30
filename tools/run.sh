#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool set.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/bin/vantrel-cli --help
