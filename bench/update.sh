#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In one run: vantrel-cli update replacing 3 entries of a 300-entry archive
# (~100 MB unpacked) against repacking all 300 files with vantrel-cli pack;
# prints the ratio (update / pack) and checks the patched archive with verify.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
python3 bench/make_archive.py text "$work/text.h4r" 300 349525
"$cli" extract "$work/text.h4r" --workspace "$work/ws" 2>/dev/null
src="$work/ws/extracted/table"
for i in 0007 0150 0299; do
  printf 'replaced %s\n' "$i" >> "$src/$(ls "$src" | sed -n "$((10#$i + 1))p")"
done
changed=$(ls "$src" | sed -n '8p;151p;300p' | sed "s|^|$src/|")
echo "archive: $(du -h "$work/text.h4r" | cut -f1) with 300 entries; 3 of them changed"
upd=$(best "'$cli' update '$work/text.h4r' $(echo $changed) 2>/dev/null")
all=$(best "'$cli' pack '$work/all' '$src'/* 2>/dev/null")
"$cli" verify "$work/text.h4r" > /dev/null
echo "replace 3 of 300 entries: vantrel-cli update ${upd}s  vantrel-cli pack (all 300) ${all}s  ratio $(ratio "$upd" "$all")"
