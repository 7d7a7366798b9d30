#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The explorer's sort of a 1,000,000-entry listing through its model, by every
# column both ways (goal: each under 0.4 s).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
[ -x build/bin/bench-sort ] || tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
python3 bench/make_archive.py varied "$work/varied.h4r" 1000000
build/bin/bench-sort "$work/varied.h4r"
