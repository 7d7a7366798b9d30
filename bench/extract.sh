#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In one run: Extract all of 240 text entries of 400 KB (~96 MB unpacked) with
# the default jobs (one thread per core) and with --jobs 1, against igzip -dc,
# libdeflate-gzip -dc and pigz -dc of the same members joined into one stream
# (those installed); prints the ratios (ours / peer) and the peak memory.
# Goals: the default at or below 0.7x libdeflate-gzip -dc, --jobs 1 at or
# below 1.0x. Then the same once with stderr on a terminal (when `script` is
# there), to show that the progress line costs nothing measurable.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
python3 bench/make_archive.py text "$work/set.h4r" 240 409600
echo "archive: $(du -h "$work/set.h4r" | cut -f1) with 240 entries of 400 KB"
clean="rm -rf '$work/ws' '$work/peer.out'"
all=$(best --before "$clean" "'$cli' extract '$work/set.h4r' --workspace '$work/ws' 2>/dev/null")
one=$(best --before "$clean" "'$cli' extract '$work/set.h4r' --workspace '$work/ws' --jobs 1 2>/dev/null")
echo "extract 240 entries on $(nproc) cores: default ${all}s  --jobs 1 ${one}s"
for peer in igzip libdeflate-gzip pigz gzip; do
  if command -v $peer > /dev/null; then
    t=$(best --before "$clean" "$peer -dc '$work/set.h4r.members.gz' > '$work/peer.out'")
    echo "  $peer -dc ${t}s: ratio default $(ratio "$all" "$t")  --jobs 1 $(ratio "$one" "$t")"
  else
    echo "  $peer is not installed (tools/deps.sh installs it): skipped"
  fi
done
if command -v script > /dev/null; then
  tty=$(best --before "$clean" "script -qfec \"'$cli' extract '$work/set.h4r' --workspace '$work/ws'\" /dev/null > /dev/null")
  echo "  on a terminal (the progress line drawn): ${tty}s, ratio to the default $(ratio "$tty" "$all")"
fi
rm -rf "$work/ws"
peak=$( { /usr/bin/env time -f %M "$cli" extract "$work/set.h4r" --workspace "$work/ws" 2>&1 >/dev/null; } | tail -1 ) || true
echo "  peak memory of the default run: ${peak} KiB"
# Rows with nothing to unpack (1,000,000 extra-object records beside one
# entry): the default jobs must not be slower than --jobs 1.
python3 bench/make_archive.py extras "$work/extras.h4r" 1000000
all=$(best --before "$clean" "'$cli' extract '$work/extras.h4r' --workspace '$work/ws' 2>/dev/null")
one=$(best --before "$clean" "'$cli' extract '$work/extras.h4r' --workspace '$work/ws' --jobs 1 2>/dev/null")
echo "extract 1 entry beside 1,000,000 extra objects: default ${all}s  --jobs 1 ${one}s  (ratio $(ratio "$all" "$one"))"
