#!/usr/bin/env bash
# In one run: vantrel-cli list of a 1,000,000-entry archive (filter matching
# nothing) against cat of the same file, and Extract all of 300 text entries
# (~100 MB unpacked) against gzip -dc of the same members; prints the ratios
# (ours / peer) and the peak memory of the extraction.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

python3 bench/make_archive.py many "$work/many.h4r" 1000000
python3 bench/make_archive.py text "$work/text.h4r" 300 349525
echo "archives: $(du -h "$work/many.h4r" | cut -f1) with 1,000,000 entries; $(du -h "$work/text.h4r" | cut -f1) with 300 text entries"

ours_l=$(best "'$cli' list '$work/many.h4r' --type nothing > /dev/null 2>&1")
peer_l=$(best "cat '$work/many.h4r' > /dev/null")
echo "list 1,000,000 entries: vantrel-cli list ${ours_l}s  cat ${peer_l}s  ratio $(ratio "$ours_l" "$peer_l")"

ours_x=$(best "rm -rf '$work/ws' && '$cli' extract '$work/text.h4r' --workspace '$work/ws' 2>/dev/null")
peer_x=$(best "gzip -dc '$work/text.h4r.members.gz' > '$work/peer.out'")
echo "extract 300 entries (~100 MB): vantrel-cli extract ${ours_x}s  gzip -dc ${peer_x}s  ratio $(ratio "$ours_x" "$peer_x")"
rm -rf "$work/ws"
peak=$( { /usr/bin/env time -f %M "$cli" extract "$work/text.h4r" --workspace "$work/ws" 2>&1 >/dev/null; } | tail -1 ) || true
echo "peak memory of the extraction: ${peak} KiB"
