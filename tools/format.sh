#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks (or, with --fix, applies) the repository's .clang-format on every
# tracked C and C++ file. Formatting only: no other lint.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (tools/format.sh --fix)"
    bad=1
  fi
done
[ "$bad" = 0 ] && echo "formatting: ${#files[@]} files as .clang-format says"
exit "$bad"
