#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The explorer's preview pane on a 10,000-entry archive of the demo's kinds and
# one 10 MB table: the slowest step of the Down key held through every row, and
# the slowest preview of a row (goals: a step under 50 ms, a preview under
# 100 ms). No peer: no other tool previews these entries.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
[ -x build/bin/bench-preview ] || tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
python3 bench/make_archive.py preview "$work/preview.h4r" 10000 tests/examples/demo-reference.h4r
build/bin/bench-preview "$work/preview.h4r"
