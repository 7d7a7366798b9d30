#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In one run: entries unpacked whole against the same entries streamed.
# 192 entries of exactly the largest size unpacked in one call (1 MiB) and
# 192 of one byte more (which go through the stream), text and zeros, with
# the default jobs and --jobs 1: prints the ratio whole / streamed (goal: at
# or below 1.0). Then 8 entries of 64 MiB (streamed) against igzip -dc and
# gzip -dc of the same members, and the peak memory of 200 whole entries and
# of 200 streamed ones with --jobs 1, 8, 32 and 256 (goal: flat, the whole
# ones within the 16 MiB budget of the streamed ones).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
whole=1048576
clean="rm -rf '$work/ws' '$work/peer.out'"
extract() { best --before "$clean" "'$cli' extract '$1' --workspace '$work/ws' $2 2>/dev/null"; }
for fill in text zeros; do
  python3 bench/make_archive.py large "$work/whole.h4r" 192 $whole $fill
  python3 bench/make_archive.py large "$work/stream.h4r" 192 $((whole + 1)) $fill
  for jobs in "" "--jobs 1"; do
    w=$(extract "$work/whole.h4r" "$jobs")
    s=$(extract "$work/stream.h4r" "$jobs")
    echo "192 $fill entries of 1 MiB ${jobs:-(default jobs)}: whole ${w}s, streamed (1 byte more) ${s}s, ratio $(ratio "$w" "$s")"
  done
done
python3 bench/make_archive.py large "$work/big.h4r" 8 $((64 << 20)) zeros
t=$(extract "$work/big.h4r" "")
echo "8 entries of 64 MiB of zeros (streamed): ${t}s"
for peer in igzip gzip; do
  if command -v $peer > /dev/null; then
    p=$(best --before "$clean" "$peer -dc '$work/big.h4r.members.gz' > '$work/peer.out'")
    echo "  $peer -dc ${p}s: ratio $(ratio "$t" "$p")"
  fi
done
rm -f "$work/big.h4r" "$work/big.h4r.members.gz"
python3 bench/make_archive.py large "$work/whole.h4r" 200 $whole text
python3 bench/make_archive.py large "$work/stream.h4r" 200 $((whole + 1)) text
for kind in whole stream; do
  for jobs in 1 8 32 256; do
    rm -rf "$work/ws"
    peak=$( { /usr/bin/env time -f %M "$cli" extract "$work/$kind.h4r" --workspace "$work/ws" --jobs $jobs 2>&1 >/dev/null; } | tail -1 ) || true
    echo "200 text entries of 1 MiB ($kind), --jobs $jobs: peak memory ${peak} KiB"
  done
done
