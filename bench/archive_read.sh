#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# In one run: vantrel-cli list of a 1,000,000-entry archive (filter matching
# nothing) against cat of the same file, and Extract all of 300 text entries
# (~100 MB unpacked) with --jobs 1 and with the default (one thread per core)
# against gzip -dc, igzip -dc and pigz -dc of the same members (the last two
# when installed); prints the ratios (ours / peer) and the peak memory of the
# extraction.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

python3 bench/make_archive.py many "$work/many.h4r" 1000000
python3 bench/make_archive.py text "$work/text.h4r" 300 349525
echo "archives: $(du -h "$work/many.h4r" | cut -f1) with 1,000,000 entries; $(du -h "$work/text.h4r" | cut -f1) with 300 text entries"

ours_l=$(best "'$cli' list '$work/many.h4r' --type nothing > /dev/null 2>&1")
peer_l=$(best "cat '$work/many.h4r' > /dev/null")
echo "list 1,000,000 entries: vantrel-cli list ${ours_l}s  cat ${peer_l}s  ratio $(ratio "$ours_l" "$peer_l")"

# Removing the last run's files is not timed (for the peers: their output file).
clean="rm -rf '$work/ws' '$work/peer.out'"
one_x=$(best --before "$clean" "'$cli' extract '$work/text.h4r' --workspace '$work/ws' --jobs 1 2>/dev/null")
all_x=$(best --before "$clean" "'$cli' extract '$work/text.h4r' --workspace '$work/ws' 2>/dev/null")
gzip_x=$(best --before "$clean" "gzip -dc '$work/text.h4r.members.gz' > '$work/peer.out'")
echo "extract 300 entries (~100 MB) on $(nproc) cores:"
echo "  vantrel-cli extract --jobs 1 ${one_x}s  default ${all_x}s  gzip -dc ${gzip_x}s"
echo "  ratio to gzip -dc: --jobs 1 $(ratio "$one_x" "$gzip_x")  default $(ratio "$all_x" "$gzip_x")"
for peer in igzip pigz; do
  if command -v $peer > /dev/null; then
    t=$(best --before "$clean" "$peer -dc '$work/text.h4r.members.gz' > '$work/peer.out'")
    echo "  $peer -dc ${t}s: ratio --jobs 1 $(ratio "$one_x" "$t")  default $(ratio "$all_x" "$t")"
  else
    echo "  $peer is not installed (tools/deps.sh installs it): skipped"
  fi
done
for jobs in 1 0; do
  rm -rf "$work/ws"
  opt=()
  [ $jobs = 0 ] || opt=(--jobs $jobs)
  peak=$( { /usr/bin/env time -f %M "$cli" extract "$work/text.h4r" --workspace "$work/ws" "${opt[@]}" 2>&1 >/dev/null; } | tail -1 ) || true
  echo "peak memory of the extraction ($([ $jobs = 0 ] && echo default || echo "--jobs $jobs")): ${peak} KiB"
done
