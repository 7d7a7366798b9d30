# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the bench scripts: the tool under test, a scratch folder, timing.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
cli=${VANTREL_CLI:-build/bin/vantrel-cli}
[ -x "$cli" ] || tools/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best() { python3 bench/besttime.py "$@"; }  # best wall time of three runs
ratio() { python3 -c "import sys; print(f'{float(sys.argv[1]) / float(sys.argv[2]):.2f}')" "$1" "$2"; }
